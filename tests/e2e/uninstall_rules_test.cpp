// The sample uninstaller's decisions: its command line, which folders it may empty, and what in
// them the installation made.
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

TEST(UninstallRules, OnlyTheTemporaryCopyTakesTheWorkingCopysSwitch) {
  const std::string folder = "C:\\Maroven\\Tolvar";
  const std::string temp = "C:\\Users\\me\\AppData\\Local\\Temp\\";
  struct Case {
    std::string ownPath;
    std::string tempFolder;
    bool honoured;
  } cases[] = {
      {temp + "Brenlo-uninstal-42.exe", temp, true},
      {temp + "a1b2c3\\uninstal.exe", temp, true},  // in a folder of its own below it
      {"c:\\users\\ME\\appdata\\local\\temp\\u.exe", temp, true},
      {temp + "u.exe", "C:\\Users\\me\\AppData\\Local\\Temp", true},  // no trailing backslash
      {folder + "\\uninstal.exe", temp, false},   // the installed copy
      {"C:\\Users\\me\\AppData\\Local\\Temp2\\u.exe", temp, false},
      {"C:\\Users\\me\\Desktop\\uninstal.exe", temp, false},
      {temp + "u.exe", "", false},
      // A temporary folder inside the install folder still leaves the installed copy out.
      {folder + "\\uninstal.exe", "C:\\Maroven\\", false},
      {"C:\\" + kTrail5C + "\\u.exe", "C:\\" + kTrail5C + "\\", true},
      {"C:\\" + kTrail5C + "u.exe", "C:\\" + kTrail5C + "\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunsAsTemporaryCopy(c.ownPath, c.tempFolder, folder), c.honoured) << c.ownPath << " / " << c.tempFolder;
  }
}

TEST(UninstallRules, StagingFoldersAreTheDefaultAndAUsableCacheDir) {
  const std::string folder = "C:\\Maroven\\Tolvar";
  const std::string defaultStaging = folder + "\\data\\update";
  struct Case {
    std::string cacheDir;
    std::string elsewhere;  // "" when only the default is visited
  } cases[] = {
      {"", ""},
      {"D:\\Cache\\Brenlo", "D:\\Cache\\Brenlo"},
      {"  D:\\Cache\\Brenlo\\\\ ", "D:\\Cache\\Brenlo"},
      {"D:\\Cache\\" + kTrail5C, "D:\\Cache\\" + kTrail5C},  // its 0x5C trail byte is no separator
      {"D:\\Cache", "D:\\Cache"},
      {"c:\\maroven\\tolvar\\DATA\\update", ""},
      {"D:\\", ""},
      {"D:", ""},
      {"Cache", ""},
      {"\\\\server\\share\\cache", ""},
      {"D:\\Cache\\..\\Windows", ""},
      {"D:\\Cache\\\\x", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = {defaultStaging};
    if (!c.elsewhere.empty()) expected.push_back(c.elsewhere);
    EXPECT_EQ(StagingFolders(folder, c.cacheDir), expected) << c.cacheDir;
  }
}

TEST(UninstallRules, TheRecordHoldsWhatTheInstallationMade) {
  const std::string folder = "C:\\Maroven\\Tolvar";
  const std::string cache = "D:\\Cache";
  const InstallationRecord made(folder, {folder + "\\data\\update", cache},
                                {"\\main.exe", "\\data\\" + kTrail5C + "\\quotes.csv"});
  struct Case {
    std::string path;
    bool file;
  } files[] = {
      {folder + "\\main.exe", true},
      {"c:\\MAROVEN\\tolvar\\MAIN.exe", true},
      {folder + "\\data\\" + kTrail5C + "\\quotes.csv", true},
      {folder + "\\uninstal.exe", true},
      {folder + "\\data\\productid.xml", true},
      {folder + "\\data\\update\\md5.txt", true},
      {folder + "\\data\\update\\update.ini", true},
      {folder + "\\data\\update\\version.ini", true},
      {folder + "\\data\\update\\main.exe", true},  // staged, never moved
      {cache + "\\md5.txt", true},
      {cache + "\\data\\" + kTrail5C + "\\quotes.csv", true},
      {folder + "\\capital.ini", false},  // not listed: not the installation's
      {folder + "\\server.ini", false},
      {folder + "\\md5.txt", false},
      {folder + "\\version.ini", false},
      {cache + "\\productid.xml", false},
      {folder + "\\data", false},
  };
  for (const Case& c : files) EXPECT_EQ(made.MadeFile(c.path), c.file) << c.path;
  struct {
    std::string path;
    bool holds;
  } folders[] = {
      {folder, true},
      {folder + "\\DATA", true},
      {folder + "\\data\\" + kTrail5C, true},
      {folder + "\\data\\update", true},
      {folder + "\\data\\update\\data", true},
      {cache, true},
      {cache + "\\data", true},
      // 乗 is 81 5C: its trail byte ends no folder named by its lead byte alone.
      {folder + "\\data\\\x81", false},
      {folder + "\\user", false},
      {"C:\\Maroven", false},
      {"D:\\", false},
  };
  for (const auto& c : folders) EXPECT_EQ(made.HoldsMadeFiles(c.path), c.holds) << c.path;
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
