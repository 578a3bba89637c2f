/*
 * Builds the registry key paths and the REG_SZ values of the uninstall entry as plain strings;
 * nothing here touches the registry.
 */
#include "system/uninstall_entry_rules.h"

#include "system/product_names.h"

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Both names are kept as the product has always had them, the 13-digit last group included.
constexpr char kProductKey[] = "\\{a905df5b-adf5-4654-9031-727e450f6b767}";
constexpr char kMachineWideKey[] = "\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2749}";
constexpr char kOlderEditionKey[] = "\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}";
constexpr char kPublisher[] = "Velmora";

}  // namespace

// Only exactly 1 selects the machine root; 0, 2 or -1 all mean per user.
bool UsesMachineRoot(int32_t perMachine) { return perMachine == 1; }

std::string UninstallEntryKeyPath(int32_t perMachine, bool wow6432UninstallExists) {
  // Per user the Wow6432Node flag is ignored; per machine it chooses between the product key under
  // Wow6432Node and the machine-wide key under the plain branch.
  if (!UsesMachineRoot(perMachine)) return std::string(kUninstallKey) + kProductKey;
  if (wow6432UninstallExists) return std::string(kWow6432UninstallKey) + kProductKey;
  return std::string(kUninstallKey) + kMachineWideKey;
}

std::vector<std::string> OlderEditionKeyPaths() {
  return {std::string(kWow6432UninstallKey) + kOlderEditionKey, std::string(kUninstallKey) + kOlderEditionKey};
}

std::vector<RegistryText> UninstallEntryValues(const std::string& installDir) {
  return {{"DisplayName", kProductDisplayName},
          {"UninstallString", "\"" + installDir + kUninstallerFile + "\""},
          {"Publisher", kPublisher}};
}
