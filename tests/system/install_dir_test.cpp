#include "system/install_dir.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

const char kMakerFolder[] = "C:\\Maroven";
const char kProductFolder[] = "C:\\Maroven\\Tolvar";
const char kProbe[] = "C:\\Maroven\\Tolvartempqwer.tmp";

TEST(InstallDirTest, ProposesTheProgramFilesDriveRootWhenItIsWritable) {
  char programFiles[MAX_PATH] = {};
  ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
  ASSERT_EQ(std::string(programFiles).substr(0, 3), "C:\\") << "the prefix keeps program files on C:";
  ASSERT_FALSE(FileExists(kProbe)) << "a probe left by an earlier run";

  AddedFolders added;
  added.WatchFor(kMakerFolder);
  const bool productExisted = FileExists(kProductFolder);

  int32_t perMachine = -1;
  EXPECT_EQ(GetDefaultInstallDir(perMachine), kProductFolder);
  EXPECT_EQ(perMachine, 1);
  EXPECT_TRUE(IsFolder(kMakerFolder)) << "the maker folder stays";
  EXPECT_FALSE(FileExists(kProbe)) << "the probe is deleted";
  if (!productExisted) {
    EXPECT_FALSE(FileExists(kProductFolder)) << "the product folder is not made here";
  }
}

TEST(InstallDirTest, FallsBackToApplicationDataWhenTheProbeCannotBeCreated) {
  char appData[MAX_PATH] = {};
  ASSERT_EQ(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);

  // A folder under the probe's name makes creating the probe file fail like a read-only drive.
  AddedFolders added;
  ASSERT_TRUE(added.Create(kMakerFolder));
  ASSERT_TRUE(added.Create(kProbe));

  int32_t perMachine = 1;
  EXPECT_EQ(GetDefaultInstallDir(perMachine), std::string(appData) + "\\Maroven\\Tolvar");
  EXPECT_EQ(perMachine, 0);
  EXPECT_TRUE(IsFolder(kProbe)) << "what blocked the probe is left alone";
}

// Any user may create files in a maker folder that an earlier build left with the drive root's
// rights: a second name for another file planted under the probe's name must neither empty nor
// remove that file.
TEST(InstallDirTest, TheProbeLeavesAFilePlantedUnderItsNameAsItWas) {
  ScratchFolder scratch("install_dir_probe");
  const std::string victim = scratch / "victim.txt";
  ASSERT_TRUE(WriteBytes(victim, "a file of the system"));
  AddedFolders added;
  ASSERT_TRUE(added.Create(kMakerFolder));
  ASSERT_TRUE(::CreateHardLinkA(kProbe, victim.c_str(), nullptr));

  int32_t perMachine = -1;
  EXPECT_EQ(GetDefaultInstallDir(perMachine), kProductFolder);
  EXPECT_EQ(perMachine, 1);
  EXPECT_EQ(ReadBytes(victim), "a file of the system");
  ::DeleteFileA(kProbe);
}

TEST(InstallDirTest, SeesSixtyFourBitWindowsFromThisThirtyTwoBitProcess) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  EXPECT_EQ(Is64BitWindows(), wow64 ? 64 : 32);
}

}  // namespace
