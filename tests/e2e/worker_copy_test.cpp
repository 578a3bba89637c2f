// Where the sample uninstaller's elevated second copy runs from: a folder made for it alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "worker_copy.h"

namespace {

// Length checks below use sizeof kPrefix - 1, which is the prefix's length without its terminating
// null.
constexpr char kPrefix[] = "Brenlo-uninstal-";

// The names of the copies' folders where this process makes them.
std::vector<std::string> CopyFolders() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // Matches every entry under the copies' base folder whose name starts with the prefix. Only bare
  // names are kept, so two listings can be compared before and after a call.
  UniqueFind find(::FindFirstFileA((CopiesBaseFolder() + kPrefix + "*").c_str(), &found));
  // No match at all yields an empty list rather than a failure.
  if (!find) return names;
  do {
    names.push_back(found.cFileName);
  } while (::FindNextFileA(find.get(), &found));
  return names;
}

TEST(WorkerCopy, EachCopyGetsAFolderOfItsOwnWithARandomName) {
  ScratchFolder scratch("worker_copy");
  const std::string program = scratch / "uninstal.exe";
  ASSERT_TRUE(WriteBytes(program, "MZ the program"));
  std::vector<WorkerCopy> copies;
  // Two copies of the same program must still land in two distinct folders.
  for (int i = 0; i < 2; ++i) copies.push_back(CopyIntoFreshFolder(program));
  for (const WorkerCopy& copy : copies) {
    ASSERT_NE(copy.path, "");
    const std::string folder = copy.path.substr(0, copy.path.rfind('\\'));
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    // The base folder ends in a separator, so the copy's folder is directly below it only when
    // both strings match once a separator is appended.
    EXPECT_EQ(folder + "\\", CopiesBaseFolder() + name + "\\") << "not directly under the copies' folder";
    ASSERT_EQ(name.compare(0, sizeof kPrefix - 1, kPrefix), 0) << name;
    const std::string random = name.substr(sizeof kPrefix - 1);
    // The random part must be exactly 32 upper-case hexadecimal characters.
    EXPECT_EQ(random.size(), 32u) << name;
    EXPECT_EQ(random.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_EQ(ListTree(folder), std::vector<std::string>{"uninstal.exe"});
    EXPECT_EQ(ReadBytes(copy.path), "MZ the program");
  }
  EXPECT_NE(copies[0].path, copies[1].path) << "two copies shared a folder";
  // Held: while the uninstaller starts it, the copy can be neither changed nor replaced.
  const std::string held = copies[0].path;
  // The copy's open handle blocks both writing and renaming until it is reset. Afterwards the
  // content is still the original.
  EXPECT_FALSE(WriteBytes(held, "MZ somebody else's program"));
  EXPECT_FALSE(::MoveFileExA(held.c_str(), (held + ".old").c_str(), 0));
  copies[0].held.reset();
  EXPECT_EQ(ReadBytes(held), "MZ the program");
  for (const WorkerCopy& copy : copies) ScratchFolder::RemoveTree(copy.path.substr(0, copy.path.rfind('\\')));
}

TEST(WorkerCopy, AFailedCopyLeavesNoFolderBehind) {
  const std::vector<std::string> before = CopyFolders();
  EXPECT_EQ(CopyIntoFreshFolder("C:\\no such folder\\uninstal.exe").path, "");
  // A source that does not exist gives an empty path and leaves the listing of copy folders
  // unchanged.
  EXPECT_EQ(CopyFolders(), before);
}

}  // namespace
