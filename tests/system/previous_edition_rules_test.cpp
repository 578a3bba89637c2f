#include "system/previous_edition_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(UninstallCommandSplit, SplitsAsTheProgramExpects) {
  const struct {
    const char* command;
    const char* application;
    const char* arguments;
  } cases[] = {
      {"\"C:\\Old Soft\\setup.exe\" -runfromtemp -l0x0804", "C:\\Old Soft\\setup.exe", " -runfromtemp -l0x0804"},
      {"\"C:\\Program Files\\Old\\uninst.exe\"", "C:\\Program Files\\Old\\uninst.exe", ""},
      {"C:\\Old\\setup.exe -remove", "C:\\Old\\setup.exe", " -remove"},
      {"C:\\Old\\setup.exe", "C:\\Old\\setup.exe", ""},
      // Split at the first ".exe", even when an argument names a program too.
      {"C:\\Old\\setup.exe -f C:\\Old\\x.exe", "C:\\Old\\setup.exe", " -f C:\\Old\\x.exe"},
      // No ".exe": cut after the third byte.
      {"RunDll32 old.dll", "Run", "Dll32 old.dll"},
      {"ab", "ab", ""},
      // Case-sensitive: ".EXE" is not found.
      {"C:\\OLD\\SETUP.EXE /x", "C:\\", "OLD\\SETUP.EXE /x"},
      // A quotation mark that never closes: the plain rule.
      {"\"C:\\Old\\setup.exe -x", "\"C:\\Old\\setup.exe", " -x"},
  };
  for (const auto& c : cases) {
    const UninstallCommand split = SplitUninstallCommand(c.command);
    EXPECT_EQ(split.application, c.application) << c.command;
    EXPECT_EQ(split.arguments, c.arguments) << c.command;
  }
}

TEST(UninstallLaunchPlan, StartsOnlyAbsoluteProgramsOrTheSystemsMsiexec) {
  const std::string system = "C:\\Windows\\system32";
  const struct {
    const char* command;
    const char* program;  // "" when refused
    const char* commandLine;
    const char* folder;
  } cases[] = {
      {"\"C:\\Old Soft\\setup.exe\" -runfromtemp", "C:\\Old Soft\\setup.exe", "\"C:\\Old Soft\\setup.exe\" -runfromtemp",
       "C:\\Old Soft"},
      {"C:\\Old\\setup.exe -remove", "C:\\Old\\setup.exe", "\"C:\\Old\\setup.exe\" -remove", "C:\\Old"},
      {"c:\\setup.exe", "c:\\setup.exe", "\"c:\\setup.exe\"", "c:\\"},
      {"\\\\server\\share\\un.exe /q", "\\\\server\\share\\un.exe", "\"\\\\server\\share\\un.exe\" /q",
       "\\\\server\\share"},
      // 乗 (81 5C) ends in a backslash byte that is no separator: the folder keeps the character.
      {"C:\\旧乗\\un.exe", "C:\\旧乗\\un.exe", "\"C:\\旧乗\\un.exe\"", "C:\\旧乗"},
      // The Windows Installer in any spelling is the system folder's copy, never a file of that
      // name in the current folder.
      {"MsiExec.exe /X{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}", "C:\\Windows\\system32\\msiexec.exe",
       "\"C:\\Windows\\system32\\msiexec.exe\" /X{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}", "C:\\Windows\\system32"},
      {"msiexec /x{1}", "C:\\Windows\\system32\\msiexec.exe", "\"C:\\Windows\\system32\\msiexec.exe\" /x{1}",
       "C:\\Windows\\system32"},
      {"MSIEXEC", "C:\\Windows\\system32\\msiexec.exe", "\"C:\\Windows\\system32\\msiexec.exe\"",
       "C:\\Windows\\system32"},
      {"\"msiexec.exe\" /x{1}", "C:\\Windows\\system32\\msiexec.exe",
       "\"C:\\Windows\\system32\\msiexec.exe\" /x{1}", "C:\\Windows\\system32"},
      // Relative names would be looked up in the current folder: never started.
      {"setup.exe /remove", "", "", ""},
      {"\"Old\\setup.exe\" /remove", "", "", ""},
      {"C:setup.exe", "", "", ""},
      {"\\Old\\setup.exe", "", "", ""},
      {"msiexec2.exe /x", "", "", ""},
      {"RunDll32 old.dll", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const UninstallLaunch launch = PlanUninstallLaunch(c.command, system);
    EXPECT_EQ(launch.program, c.program) << c.command;
    EXPECT_EQ(launch.commandLine, c.commandLine) << c.command;
    EXPECT_EQ(launch.folder, c.folder) << c.command;
    EXPECT_EQ(launch.refusal.empty(), *c.program != '\0') << c.command;
  }
}

TEST(GbkContainment, MatchesOnlyOnCharacterBoundaries) {
  EXPECT_TRUE(ContainsGbkText("Brenlo 行情", "Brenlo"));
  EXPECT_TRUE(ContainsGbkText("安全卫士", "卫士"));
  EXPECT_FALSE(ContainsGbkText("Brenlo", ""));
  EXPECT_FALSE(ContainsGbkText("Bren", "Brenlo"));
  // 乗 is 81 5C: its trail byte followed by "A" must not match "\A".
  EXPECT_FALSE(ContainsGbkText("乗A", "\\A"));
  EXPECT_TRUE(ContainsGbkText("x\\A", "\\A"));
  // 啊 (B0 A1) 啊: the bytes A1 B0 straddle two characters and are no character of their own.
  EXPECT_FALSE(ContainsGbkText("啊啊", std::string("\xA1\xB0")));
}

TEST(ProductWindows, NeedTitleAndClass) {
  const struct {
    const char* title;
    const char* className;
    const char* fullName;
    bool matches;
  } cases[] = {
      {"Brenlo 行情", "DravoMainWindowClass", "Brenlo", true},
      {"Kaskel", "#32770", "Kaskel", true},
      {"Brenlo 行情", "Notepad", "Brenlo", false},
      {"Other", "DravoMainWindowClass", "Brenlo", false},
      {"Brenlo 行情", "DravoMainWindowClass", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsProductWindow(c.title, c.className, c.fullName), c.matches) << c.title << " / " << c.className;
  }
  EXPECT_TRUE(IsOldSetupWizardTitle("Zentrix 安全卫士 - InstallShield Wizard"));
  EXPECT_FALSE(IsOldSetupWizardTitle("Zentrix 安全 - InstallShield Wizard"));
  EXPECT_FALSE(IsOldSetupWizardTitle("安全卫士 - InstallShield Wizard"));
  EXPECT_FALSE(IsOldSetupWizardTitle("Zentrix 安全卫士 InstallShield Wizard"));
}

TEST(UnansweredCopies, AreTerminatedOnlyWhenTheyRunTheProduct) {
  const std::string installDir = "C:\\Maroven\\Tolvar";
  const struct {
    const char* className;
    std::string image;
    bool terminated;
  } cases[] = {
      {"DravoMainWindowClass", "C:\\Elsewhere\\viewer.exe", true},  // the product's own class
      {"DravoMainWindowClass", "", true},
      {"#32770", "C:\\Windows\\explorer.exe", false},
      {"#32770", "D:\\Old\\main.exe", true},
      {"#32770", "D:\\Old\\MAIN.EXE", true},
      {"#32770", "D:\\Old\\main.exe.bak", false},
      {"#32770", "D:\\Old\\domain.exe", false},
      {"#32770", "c:\\maroven\\tolvar\\uninstal.exe", true},
      {"#32770", "C:\\Maroven\\Tolvar\\tools\\viewer.exe", true},
      {"#32770", "C:\\Maroven\\Tolvar2\\viewer.exe", false},
      {"#32770", "C:\\Maroven\\Tolvar", false},
      {"#32770", "C:\\Maroven\\Tolvar\\", false},
      {"#32770", "", false},  // the program could not be read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayTerminateUnansweredCopy(c.className, c.image, installDir), c.terminated) << c.className << " " << c.image;
  }
  // 乗 (81 5C) ends the install folder's name: its trail byte is no separator, and "乗\x.exe" lies
  // inside it while "乗x.exe" beside it does not.
  EXPECT_TRUE(MayTerminateUnansweredCopy("#32770", "C:\\Maroven\\乗\\x.exe", "C:\\Maroven\\乗"));
  EXPECT_FALSE(MayTerminateUnansweredCopy("#32770", "C:\\Maroven\\乗x.exe", "C:\\Maroven\\乗"));
  // A capital trail byte is not folded: 81 41 is not 81 61.
  EXPECT_FALSE(MayTerminateUnansweredCopy("#32770", "C:\\\x81\x41\\x.exe", "C:\\\x81\x61"));
  EXPECT_FALSE(MayTerminateUnansweredCopy("#32770", "C:\\Maroven\\Tolvar\\x.exe", ""));
}

}  // namespace
