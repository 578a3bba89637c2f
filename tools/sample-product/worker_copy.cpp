/*
 * Copies the running program into a newly made, randomly named folder under a temporary folder
 * chosen by elevation, and later asks the system to delete that copy and folder at restart.
 * CopiesBaseFolder and CopyIntoFreshFolder both pick the base through RunsElevated. Only elevated
 * runs give the folder the kProtectedFolderSddl descriptor. RemoveCopyAtRestart schedules the
 * folder only when its last part starts with kFolderPrefix.
 */
#include "worker_copy.h"

#include <objbase.h>
#include <windows.h>
#include <sddl.h>

#include <cstdio>

#include "files/protected_folder_rules.h"

namespace {

constexpr char kFolderPrefix[] = "Brenlo-uninstal-";
constexpr char kCopyName[] = "uninstal.exe";
constexpr int kFolderAttempts = 8;

// 128 random bits as text: a name no one can guess and create in advance.
std::string RandomName() {
  GUID guid{};
  // An empty result makes CopyIntoFreshFolder give up rather than build a name without randomness.
  if (FAILED(::CoCreateGuid(&guid))) return std::string();
  char text[40];
  // Writes 8 + 4 + 4 + 16 = 32 hex digits plus the terminator, so the 40-byte buffer suffices.
  std::snprintf(text, sizeof text, "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2, guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  // For example, "C:\T\x.exe" gives "C:\T", and a path with no backslash gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFreshFolderName(const std::string& folder) {
  const size_t slash = folder.find_last_of('\\');
  // The length is sizeof minus one so the prefix's terminator is not compared; slash + 1 never
  // passes the end, so compare cannot throw.
  return slash != std::string::npos && folder.compare(slash + 1, sizeof kFolderPrefix - 1, kFolderPrefix) == 0;
}

bool RunsElevated() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueKernelHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // If the token cannot be opened or queried, the process counts as not elevated and the user's
  // temporary folder is used.
  return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

std::string UserTempFolder() {
  char temp[MAX_PATH] = {};
  const DWORD length = ::GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns the needed size when the buffer is too small, so a length of MAX_PATH or
  // more means failure.
  return length > 0 && length < MAX_PATH ? std::string(temp, length) : std::string();
}

std::string SystemTempFolder() {
  char windows[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string folder(windows, length);
  // For example, "C:\Windows" becomes "C:\Windows\Temp\".
  if (folder.back() != '\\') folder += '\\';
  return folder + "Temp\\";
}

// Frees the descriptor from ConvertStringSecurityDescriptorToSecurityDescriptorA with LocalFree.
struct LocalFreeTraits {
  using Value = PSECURITY_DESCRIPTOR;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::LocalFree(v); }
};

}  // namespace

std::string CopiesBaseFolder() { return RunsElevated() ? SystemTempFolder() : UserTempFolder(); }

WorkerCopy CopyIntoFreshFolder(const std::string& ownPath) {
  const bool elevated = RunsElevated();
  const std::string base = elevated ? SystemTempFolder() : UserTempFolder();
  if (base.empty()) return WorkerCopy();
  // Stays empty when not elevated, so CreateDirectoryA gets nullptr and default security.
  UniqueHandle<LocalFreeTraits> descriptor;
  if (elevated) {
    PSECURITY_DESCRIPTOR converted = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSddl, SDDL_REVISION_1, &converted,
                                                                 nullptr))
      return WorkerCopy();
    descriptor.reset(converted);
  }
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.get();
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    const std::string name = RandomName();
    if (name.empty()) return WorkerCopy();
    const std::string folder = base + kFolderPrefix + name;
    // Fails when the folder exists: a folder someone else made could hold their files.
    if (!::CreateDirectoryA(folder.c_str(), descriptor ? &attributes : nullptr)) {
      // Only a name collision retries with a new name, up to kFolderAttempts times; any other
      // error ends the search.
      if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return WorkerCopy();
    }
    WorkerCopy copy;
    copy.path = folder + "\\" + kCopyName;
    // Keeps the whole path within the ANSI limit, and TRUE makes CopyFileA refuse an existing
    // file.
    if (folder.size() + 1 + sizeof kCopyName - 1 < MAX_PATH && ::CopyFileA(ownPath.c_str(), copy.path.c_str(), TRUE)) {
      // Read sharing only: the loader may still open it to run it, nobody may write, rename or
      // delete it.
      copy.held.reset(::CreateFileA(copy.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (copy.held) return copy;
    }
    ::DeleteFileA(copy.path.c_str());
    ::RemoveDirectoryA(folder.c_str());
    // A failed copy or open does not retry; the partial file and folder are removed first.
    return WorkerCopy();
  }
  // Reached only when every attempt hit an existing folder.
  return WorkerCopy();
}

void RemoveCopyAtRestart(const std::string& copyPath) {
  ::MoveFileExA(copyPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  const std::string folder = FolderOf(copyPath);
  // Deleted in the order given, so the folder is empty by then.
  if (IsFreshFolderName(folder)) ::MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
