// The registry layout of the product's uninstall entry and of the older edition's entry: key
// paths below the chosen root (HKEY_LOCAL_MACHINE when perMachine is 1, else HKEY_CURRENT_USER)
// and the values written. No WOW64 view flag is ever used: the paths name "Wow6432Node" where
// they mean it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whose existence under HKEY_LOCAL_MACHINE tells 64-bit Windows.
constexpr char kWow6432UninstallKey[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool UsesMachineRoot(int32_t perMachine);

// Where the entry is written: per user the product key under the plain branch; per machine the
// product key under "Wow6432Node" when that branch exists, else the machine-wide key ending in
// "2749" under the plain branch.
std::string UninstallEntryKeyPath(int32_t perMachine, bool wow6432UninstallExists);

// The older edition's key, "Wow6432Node" branch first, then the plain one.
std::vector<std::string> OlderEditionKeyPaths();

struct RegistryText {
  std::string name;
  std::string data;
};

// DisplayName, UninstallString and Publisher, in the order they are written. The uninstall
// command is quoted: the folder may hold blanks, and unquoted Windows might run another program
// (C:\Program.exe for C:\Program Files\...).
std::vector<RegistryText> UninstallEntryValues(const std::string& installDir);
