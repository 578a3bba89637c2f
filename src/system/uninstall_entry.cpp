/*
 * Writes the product's uninstall entry and reads the older edition's uninstall command, taking key
 * paths and values from uninstall_entry_rules. Both functions pick the root from perMachine the
 * same way, so the older command is looked for only under the root the new entry would use.
 */
#include "system/uninstall_entry.h"

#include <windows.h>

#include <vector>

#include "framework/handle.h"
#include "system/uninstall_entry_rules.h"

namespace {

HKEY RootFor(int32_t perMachine) { return UsesMachineRoot(perMachine) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

UniqueRegKey OpenForReading(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return UniqueRegKey();
  return UniqueRegKey(key);
}

// The value's text up to its first zero byte, whatever its length; "" when it cannot be read.
std::string ReadText(HKEY key, const char* name) {
  std::vector<char> data(MAX_PATH);
  // At most three reads: a value that grows again between a size report and the next read gets
  // another try before the function gives up with "".
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status =
        ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_SUCCESS) {
      // Stored text need not end in a zero byte.
      const std::string text(data.data(), size);
      return text.substr(0, text.find('\0'));
    }
    // The buffer's contents are undefined after ERROR_MORE_DATA: ask again with the size given.
    if (status != ERROR_MORE_DATA) break;
    // size now holds the byte count the value needs, for example 600 for a long command, so the
    // next read fits.
    data.assign(size, '\0');
  }
  return std::string();
}

}  // namespace

int RegisterUninstall(int32_t perMachine, const std::string& installDir) {
  // Probed only per machine; the opened key is a temporary used only as a truth value.
  const bool wow6432Exists = UsesMachineRoot(perMachine) && OpenForReading(HKEY_LOCAL_MACHINE, kWow6432UninstallKey);
  const std::string path = UninstallEntryKeyPath(perMachine, wow6432Exists);
  HKEY raw = nullptr;
  if (::RegCreateKeyExA(RootFor(perMachine), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  const UniqueRegKey key(raw);
  for (const RegistryText& value : UninstallEntryValues(installDir)) {
    ::RegSetValueExA(key.get(), value.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data.c_str()),
                     static_cast<DWORD>(value.data.size() + 1));
  }
  return 1;
}

std::string ReadOldUninstallString(int32_t perMachine, int32_t* found) {
  std::string command;
  for (const std::string& path : OlderEditionKeyPaths()) {
    const UniqueRegKey key = OpenForReading(RootFor(perMachine), path);
    // When a key cannot be opened, command keeps its value, which is still empty here, and the
    // next path is tried; the first non-empty command wins.
    if (key) command = ReadText(key.get(), "UninstallString");
    if (!command.empty()) break;
  }
  if (found) *found = command.empty() ? 0 : 1;
  return command;
}
