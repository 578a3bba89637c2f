#include "system/install_dir.h"

#include <windows.h>
#include <shlobj.h>

#include "files/folders.h"
#include "files/protected_folder_rules.h"
#include "framework/handle.h"
#include "system/install_dir_rules.h"
#include "system/shortcuts.h"
#include "text/gbk_text.h"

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
// and ACLs do not tell what an elevated process may do. The probe is always a new file that
// deletes itself, and a link at its name is never followed, so it can neither empty nor delete
// anybody's file.
bool CanCreateFileAt(const std::string& path) {
  const auto create = [&path] {
    return UniqueFile(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr));
  };
  UniqueFile probe = create();
  // A probe left by a run that was ended by force; deleting a name never touches a link's target.
  if (!probe && ::GetLastError() == ERROR_FILE_EXISTS && ::DeleteFileA(path.c_str())) probe = create();
  return static_cast<bool>(probe);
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
  // The maker folder only; were it left with the drive root's rights, every user could change it.
  const std::string makerDir = CutAtLastBackslash(candidate);
  if (::GetFileAttributesA(makerDir.c_str()) == INVALID_FILE_ATTRIBUTES) PrepareFolder(makerDir, kProtectedFolderSddl);
  if (CanCreateFileAt(ProbeFileFor(candidate))) {
    perMachine = 1;
    return candidate;
  }
  const std::string appData = GetShellFolder(CSIDL_APPDATA);
  return appData.empty() ? std::string() : appData + kProductSubPath;
}

FolderPreparation PrepareInstallFolder(const std::string& installDir, int32_t perMachine) {
  return PrepareFolder(installDir, perMachine ? kProtectedFolderSddl : nullptr);
}

FolderPreparation PrepareStagingFolder(const std::string& installDir, const std::string& stagingDir,
                                       int32_t perMachine) {
  if (!perMachine) return PrepareFolder(stagingDir, nullptr);
  if (!IsPathInside(stagingDir, installDir)) {
    return MakeSureFolderPathExists(stagingDir + "\\") ? FolderPreparation::kReady : FolderPreparation::kFailed;
  }
  const std::string dataDir = installDir + "\\data";
  if (IsPathInside(stagingDir, dataDir)) {
    const FolderPreparation data = PrepareFolder(dataDir, kUserDataFolderSddl);
    if (data != FolderPreparation::kReady) return data;
  }
  return PrepareFolder(stagingDir, kProtectedFolderSddl);
}
