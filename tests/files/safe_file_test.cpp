// Files opened the safe way, against real second names and links in a scratch folder. Under Wine
// a hard link is a hard link (two names), and a host's symbolic link shows as a link or in the
// final path, so each kind of planted link is seen by one of the checks.
#include "files/safe_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/host_links.h"
#include "support/scratch_folder.h"

namespace {

std::string Write(const std::string& path, const std::string& text) {
  std::string refusal;
  UniqueFile file = OpenFileSafely(path, GENERIC_WRITE, 0, true, &refusal);
  if (!file) return refusal.empty() ? "<refused without a reason>" : refusal;
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return "";
}

class SafeFile : public ::testing::Test {
 protected:
  ScratchFolder scratch_{"safe_file"};
  std::string victim_ = scratch_ / "system\\victim.txt";
};

TEST_F(SafeFile, WritesAPlainFileNewOrOldAndEmptiesWhatWasThere) {
  const std::string path = scratch_ / "安装 乗\\productid.xml";
  MakeSureFolderPathExists(path);
  EXPECT_EQ(Write(path, "first, longer text"), "");
  EXPECT_EQ(Write(path, "second"), "");
  EXPECT_EQ(ReadBytes(path), "second");
}

TEST_F(SafeFile, NeverWritesThroughASecondNameOrALinkOrIntoAFolder) {
  ASSERT_TRUE(WriteBytes(victim_, "the system's own file"));
  const std::string hardLink = scratch_ / "hard.txt";
  ASSERT_TRUE(::CreateHardLinkA(hardLink.c_str(), victim_.c_str(), nullptr));
  EXPECT_NE(Write(hardLink, "overwritten"), "");

  const std::string folder = scratch_ / "a folder";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_NE(Write(folder, "overwritten"), "");

  // A link at the name, and a linked folder on the way.
  const std::string fileLink = scratch_ / "sym.txt";
  ASSERT_TRUE(MakeFileLink(fileLink, victim_));
  EXPECT_NE(Write(fileLink, "overwritten"), "");
  const std::string linkedFolder = scratch_ / "linked";
  ASSERT_TRUE(MakeJunction(linkedFolder, scratch_ / "system"));
  EXPECT_NE(Write(linkedFolder + "\\victim.txt", "overwritten"), "");
  EXPECT_EQ(ReadBytes(victim_), "the system's own file");
  // Under Wine, deleting a host link deletes what it points to: the victim's check comes first.
  RemoveLink(linkedFolder);
  RemoveLink(fileLink);
}

TEST_F(SafeFile, RotatesThroughTheFileItselfAndNeverRenamesALinkedFile) {
  const std::string log = scratch_ / "Instal.log";
  ASSERT_TRUE(WriteBytes(log, "this run"));
  ASSERT_TRUE(WriteBytes(log + ".old", "the run before"));
  EXPECT_TRUE(RenameFileSafely(log, "Instal.log.old"));
  EXPECT_FALSE(FileExists(log));
  EXPECT_EQ(ReadBytes(log + ".old"), "this run");
  EXPECT_FALSE(RenameFileSafely(log, "Instal.log.old")) << "nothing to rename";

  ASSERT_TRUE(WriteBytes(victim_, "the system's own file"));
  ASSERT_TRUE(::CreateHardLinkA(log.c_str(), victim_.c_str(), nullptr));
  EXPECT_FALSE(RenameFileSafely(log, "Instal.log.old"));
  EXPECT_EQ(ReadBytes(log + ".old"), "this run");
}

}  // namespace
