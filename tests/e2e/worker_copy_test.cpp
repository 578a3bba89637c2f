// Where the sample uninstaller's elevated second copy runs from: a folder made for it alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "worker_copy.h"

namespace {

constexpr char kPrefix[] = "Brenlo-uninstal-";

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  const DWORD length = ::GetTempPathA(MAX_PATH, temp);
  return std::string(temp, length);
}

// The names of the copies' folders under the temporary folder.
std::vector<std::string> CopyFolders() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((TempFolder() + kPrefix + "*").c_str(), &found));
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
  std::vector<std::string> copies;
  for (int i = 0; i < 2; ++i) copies.push_back(CopyIntoFreshFolder(program));
  for (const std::string& copy : copies) {
    ASSERT_NE(copy, "");
    const std::string folder = copy.substr(0, copy.rfind('\\'));
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    EXPECT_EQ(folder + "\\", TempFolder() + name + "\\") << "not directly under the temporary folder";
    ASSERT_EQ(name.compare(0, sizeof kPrefix - 1, kPrefix), 0) << name;
    const std::string random = name.substr(sizeof kPrefix - 1);
    EXPECT_EQ(random.size(), 32u) << name;
    EXPECT_EQ(random.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_EQ(ListTree(folder), std::vector<std::string>{"uninstal.exe"});
    EXPECT_EQ(ReadBytes(copy), "MZ the program");
  }
  EXPECT_NE(copies[0], copies[1]) << "two copies shared a folder";
  for (const std::string& copy : copies) ScratchFolder::RemoveTree(copy.substr(0, copy.rfind('\\')));
}

TEST(WorkerCopy, AFailedCopyLeavesNoFolderBehind) {
  const std::vector<std::string> before = CopyFolders();
  EXPECT_EQ(CopyIntoFreshFolder("C:\\no such folder\\uninstal.exe"), "");
  EXPECT_EQ(CopyFolders(), before);
}

}  // namespace
