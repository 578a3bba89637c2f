// The product's entry in the system's list of installed programs, and the uninstall command of
// the older, differently packaged edition. The root is HKEY_LOCAL_MACHINE when perMachine is 1,
// else HKEY_CURRENT_USER. Registry failures are silent. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

// Creates or opens the entry and writes DisplayName, UninstallString and Publisher as REG_SZ, each
// length counting the terminating zero. 1 when the key was created or opened, 0 otherwise.
int RegisterUninstall(int32_t perMachine, const std::string& installDir);

// The older edition's "UninstallString", "Wow6432Node" branch first; "" when neither holds one.
// *found (when given) becomes 1 exactly when the result is not empty.
std::string ReadOldUninstallString(int32_t perMachine, int32_t* found = nullptr);
