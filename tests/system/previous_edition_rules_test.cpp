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

}  // namespace
