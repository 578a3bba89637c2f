#include "framework/system_library.h"

#include <string>

namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// Windows 8 and later have SetDefaultDllDirectories, and so has Windows 7 with update KB2533623;
// an older Windows 7 has neither it nor the LOAD_LIBRARY_SEARCH_* flags.
SetDefaultDllDirectoriesFunction FindSetDefaultDllDirectories() {
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void (*)()>(kernel ? ::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
}

bool SystemSearchAvailable() {
  static const bool available = FindSetDefaultDllDirectories() != nullptr;
  return available;
}

}  // namespace

void RestrictLibrarySearch() {
  if (const SetDefaultDllDirectoriesFunction restrict = FindSetDefaultDllDirectories())
    restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryA("");
}

HMODULE LoadSystemLibrary(const char* name) {
  if (SystemSearchAvailable()) return ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without the search flags a full path is the only way to name the system folder's copy, and
  // the altered search order looks for the libraries that copy needs in its own folder before
  // the program's.
  const std::string folder = SystemFolder();
  if (folder.empty()) return nullptr;
  return ::LoadLibraryExA((folder + "\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}
