/*
 * Checks the rules behind the uninstall registry entry without touching the registry. They decide
 * which root and key path a per-user or per-machine install uses, where an older edition's entry
 * is looked for, and which three values are written. Inputs are only the per-machine flag, whether
 * the Wow6432Node branch exists, and an install folder.
 */
#include "system/uninstall_entry_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both prefixes end in a backslash so a braced key name can be appended directly.
const std::string kPlain = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kWow = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TEST(UninstallEntryRules, ChoosesTheKeyFromTheRootAndTheBranch) {
  struct Case {
    int32_t perMachine;
    bool wowExists;
    bool machineRoot;
    std::string path;
  };
  // A per-user flag of 0 gets the plain path and product key whatever the Wow flag says. A flag of
  // 1 uses the machine root: it takes the product key under Wow6432Node when that branch exists,
  // and otherwise the plain path with a different key.
  const Case cases[] = {
      {0, false, false, kPlain + "{a905df5b-adf5-4654-9031-727e450f6b767}"},
      {0, true, false, kPlain + "{a905df5b-adf5-4654-9031-727e450f6b767}"},
      {1, true, true, kWow + "{a905df5b-adf5-4654-9031-727e450f6b767}"},
      {1, false, true, kPlain + "{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2749}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsesMachineRoot(c.perMachine), c.machineRoot) << c.perMachine;
    EXPECT_EQ(UninstallEntryKeyPath(c.perMachine, c.wowExists), c.path) << c.perMachine << " " << c.wowExists;
  }
  // Ties the test's Wow prefix to the header's constant, which carries no trailing backslash.
  EXPECT_EQ(kWow, std::string(kWow6432UninstallKey) + "\\");
}

TEST(UninstallEntryRules, LooksForTheOlderEditionInTheWowBranchFirst) {
  // Both paths use the same older-edition key, and the Wow6432Node path comes first.
  EXPECT_EQ(OlderEditionKeyPaths(), (std::vector<std::string>{kWow + "{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}",
                                                              kPlain + "{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}"}));
}

TEST(UninstallEntryRules, WritesThreeValuesWithAQuotedCommand) {
  const std::vector<RegistryText> values = UninstallEntryValues("C:\\Program Files\\Maroven\\Tolvar");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "DisplayName");
  EXPECT_EQ(values[0].data, "Brenlo");
  EXPECT_EQ(values[1].name, "UninstallString");
  EXPECT_EQ(values[1].data, "\"C:\\Program Files\\Maroven\\Tolvar\\uninstal.exe\"");
  EXPECT_EQ(values[2].name, "Publisher");
  EXPECT_EQ(values[2].data, "Velmora");
}

}  // namespace
