// The sample uninstaller's decisions: its command line, and which folders it may empty.
#include <gtest/gtest.h>

#include "uninstall_rules.h"

namespace {

// "乗" is 81 5C in GBK: its second byte is the backslash byte.
const std::string kTrail5C = "\x81\x5C";

TEST(UninstallRules, ArgumentsAreParsed) {
  struct Case {
    std::vector<std::string> arguments;
    bool valid;
    bool unattended;
    std::string report;
    std::string folder;
    unsigned long wait;
  } cases[] = {
      {{}, true, false, "", "", 0},
      {{"/S"}, true, true, "", "", 0},
      {{"/s", "/report", "C:\\r.txt"}, true, true, "C:\\r.txt", "", 0},
      {{"/folder", "C:\\a b\\Tolvar", "/wait", "4711"}, true, false, "", "C:\\a b\\Tolvar", 4711},
      {{"/report"}, false, false, "", "", 0},
      {{"/wait", "12x"}, false, false, "", "", 0},
      {{"/wait", "12345678901"}, false, false, "", "", 0},
      {{"/quiet"}, false, false, "", "", 0},
  };
  for (const Case& c : cases) {
    const UninstallOptions options = ParseUninstallArguments(c.arguments);
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(options.valid, c.valid) << label;
    if (!c.valid) continue;
    EXPECT_EQ(options.unattended, c.unattended) << label;
    EXPECT_EQ(options.reportPath, c.report) << label;
    EXPECT_EQ(options.folder, c.folder) << label;
    EXPECT_EQ(options.waitForProcess, c.wait) << label;
  }
}

TEST(UninstallRules, WorkerCommandLineQuotesEveryPath) {
  UninstallOptions options;
  options.unattended = true;
  options.reportPath = "C:\\temp dir\\report.txt";
  options.folder = "C:\\Program Files\\" + kTrail5C + "\\Tolvar";
  options.waitForProcess = 42;
  EXPECT_EQ(BuildWorkerCommandLine("C:\\t\\u.exe", options),
            "\"C:\\t\\u.exe\" /folder \"" + options.folder + "\" /wait 42 /S /report \"C:\\temp dir\\report.txt\"");
}

TEST(UninstallRules, ParentFolderIsGbkAware) {
  EXPECT_EQ(ParentFolder("C:\\a\\Tolvar\\uninstal.exe"), "C:\\a\\Tolvar");
  EXPECT_EQ(ParentFolder("C:\\" + kTrail5C + "\\uninstal.exe"), "C:\\" + kTrail5C);
  // The trail byte of the last character is no separator.
  EXPECT_EQ(ParentFolder("C:\\x" + kTrail5C), "C:");
  EXPECT_EQ(ParentFolder("uninstal.exe"), "");
}

TEST(UninstallRules, OnlyAnInstallFolderShapeMayBeEmptied) {
  struct Case {
    std::string folder;
    bool accepted;
  } cases[] = {
      {"C:\\Maroven\\Tolvar", true},
      {"d:\\Soft\\tolvar", true},
      {"C:\\Users\\me\\AppData\\Roaming\\Maroven\\Tolvar", true},
      {"C:\\" + kTrail5C + "\\Tolvar", true},
      {"C:\\Tolvar", false},                 // one folder below the root: never made by the installer
      {"C:\\", false},
      {"C:", false},
      {"C:\\Maroven", false},
      {"C:\\Windows\\System32", false},
      {"C:\\Maroven\\Tolvar\\", false},      // an empty last part
      {"C:\\Maroven\\\\Tolvar", false},
      {"C:\\Maroven\\..\\Tolvar", false},
      {"C:\\a\\..\\..\\Tolvar", false},
      {"\\\\server\\share\\x\\Tolvar", false},
      {"Maroven\\Tolvar", false},
      {"C:Maroven\\Tolvar", false},
      {"C:\\Maroven\\Tolvar2", false},
      {"C:\\Maroven\\x" + kTrail5C + "Tolvar", false},  // "Tolvar" after a 0x5C trail byte is no part
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInstallFolderShape(c.folder), c.accepted) << c.folder;
}

TEST(UninstallRules, UninstallCommandsOfThisFolder) {
  const std::string folder = "C:\\Program Files\\Maroven\\Tolvar";
  struct Case {
    std::string command;
    bool matches;
  } cases[] = {
      {"\"C:\\Program Files\\Maroven\\Tolvar\\uninstal.exe\"", true},
      {"C:\\Program Files\\Maroven\\Tolvar\\uninstal.exe", true},
      {"c:\\program files\\maroven\\tolvar\\UNINSTAL.EXE", true},
      {"  \"C:\\Program Files\\Maroven\\Tolvar\\uninstal.exe\" /S", true},
      {"\"C:\\Program Files\\Maroven\\Tolvar\\uninstal.exe", false},
      {"\"C:\\Other\\Maroven\\Tolvar\\uninstal.exe\"", false},
      {"C:\\Program Files\\Maroven\\Tolvar\\main.exe", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandRunsUninstallerOf(c.command, folder), c.matches) << c.command;
}

TEST(UninstallRules, CaseIsFoldedOnlyForAsciiLetters) {
  EXPECT_TRUE(SamePathIgnoringCase("C:\\ABC", "c:\\abc"));
  // 0x81 0x5C and 0x81 0x7C: the second bytes differ as "\" and "|", never folded.
  EXPECT_FALSE(SamePathIgnoringCase("\x81\x5C", "\x81\x7C"));
  // A trail byte that is an ASCII capital is compared exactly: 0x81 0x41 is not 0x81 0x61.
  EXPECT_FALSE(SamePathIgnoringCase("\x81\x41", "\x81\x61"));
  EXPECT_FALSE(SamePathIgnoringCase("abc", "abcd"));
}

}  // namespace
