#include "system/install_dir.h"

#include <windows.h>
#include <shlobj.h>

#include "files/folders.h"
#include "framework/handle.h"
#include "system/install_dir_rules.h"
#include "system/shortcuts.h"

namespace {

std::string ProgramFilesFolder() {
  char buffer[MAX_PATH] = {};
  if (::SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_PROGRAM_FILES, TRUE) && buffer[0] != '\0') {
    return buffer;
  }
  const DWORD length = ::GetEnvironmentVariableA(ProgramFilesVariable(Is64BitWindows()), buffer, MAX_PATH);
  // A value too long for the buffer is not stored; treat it like a missing variable.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return buffer;
}

// Creating (and at once deleting) a file is the one reliable test of write access: attributes
// and ACLs do not tell what an elevated process may do.
bool CanCreateFileAt(const std::string& path) {
  UniqueFile probe(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe) return false;
  probe.reset();
  ::DeleteFileA(path.c_str());
  return true;
}

}  // namespace

int Is64BitWindows() {
  using GetNativeSystemInfoFunction = void(WINAPI*)(SYSTEM_INFO*);
  SYSTEM_INFO info = {};
  // GetSystemInfo tells a 32-bit process on 64-bit Windows that the processor is x86.
  const HMODULE kernel = ::GetModuleHandleA("kernel32");
  const FARPROC address = kernel ? ::GetProcAddress(kernel, "GetNativeSystemInfo") : nullptr;
  if (address) {
    reinterpret_cast<GetNativeSystemInfoFunction>(reinterpret_cast<void (*)()>(address))(&info);
  } else {
    ::GetSystemInfo(&info);
  }
  const WORD architecture = info.wProcessorArchitecture;
  return architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_IA64 ? 64 : 32;
}

std::string GetDefaultInstallDir(int32_t& perMachine) {
  perMachine = 0;
  const std::string candidate = MachineWideCandidate(ProgramFilesFolder());
  // The last component counts as a file name here: this creates the maker folder only.
  MakeSureFolderPathExists(candidate);
  if (CanCreateFileAt(ProbeFileFor(candidate))) {
    perMachine = 1;
    return candidate;
  }
  const std::string appData = GetShellFolder(CSIDL_APPDATA);
  return appData.empty() ? std::string() : appData + kProductSubPath;
}
