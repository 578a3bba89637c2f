#include "system/install_dir_rules.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
  const char* programFiles;
  const char* cut;
  const char* candidate;
};

// "乗" is 0x81 0x5C in GBK: its trail byte is a backslash byte that must not count as one.
const CutCase kCutCases[] = {
    {"C:\\Program Files", "C:", "C:\\Maroven\\Tolvar"},
    {"C:\\Program Files (x86)", "C:", "C:\\Maroven\\Tolvar"},
    {"D:\\Programs\\PF", "D:\\Programs", "D:\\Programs\\Maroven\\Tolvar"},
    {"ProgramFiles", "ProgramFiles", "ProgramFiles\\Maroven\\Tolvar"},
    {"", "", "\\Maroven\\Tolvar"},
    {"E:\\", "E:", "E:\\Maroven\\Tolvar"},
    {"D:\\程序\\乗", "D:\\程序", "D:\\程序\\Maroven\\Tolvar"},
    {"D:\\乗", "D:", "D:\\Maroven\\Tolvar"},
};

TEST(InstallDirRulesTest, CutsAtTheLastBackslashCharacter) {
  for (const CutCase& c : kCutCases) {
    EXPECT_EQ(CutAtLastBackslash(c.programFiles), c.cut) << c.programFiles;
    EXPECT_EQ(MachineWideCandidate(c.programFiles), c.candidate) << c.programFiles;
  }
}

TEST(InstallDirRulesTest, ProbeLiesInTheMakerFolder) {
  EXPECT_EQ(ProbeFileFor("C:\\Maroven\\Tolvar"), "C:\\Maroven\\Tolvartempqwer.tmp");
}

TEST(InstallDirRulesTest, FallbackVariableFollowsTheSystemWidth) {
  EXPECT_STREQ(ProgramFilesVariable(32), "ProgramFiles");
  EXPECT_STREQ(ProgramFilesVariable(64), "ProgramFiles(x86)");
}

TEST(InstallDirRulesTest, ChosenFolderGetsTheProductFolder) {
  const struct {
    const char* chosen;
    const char* installDir;
  } cases[] = {
      {"E:\\", "E:\\Maroven\\Tolvar"},
      {"E:\\Soft", "E:\\Soft\\Tolvar"},
      // 乗 is 81 5C: its second byte is not a separator, so this is no drive root.
      {"E:\\乗", "E:\\乗\\Tolvar"},
      {"E:\\数据\\", "E:\\数据\\Maroven\\Tolvar"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallFolderForChoice(c.chosen), c.installDir) << c.chosen;
}

}  // namespace
