#include "worker_copy.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>

namespace {

constexpr char kFolderPrefix[] = "Brenlo-uninstal-";
constexpr char kCopyName[] = "uninstal.exe";
constexpr int kFolderAttempts = 8;

// 128 random bits as text: a name no one can guess and create in advance.
std::string RandomName() {
  GUID guid{};
  if (FAILED(::CoCreateGuid(&guid))) return std::string();
  char text[40];
  std::snprintf(text, sizeof text, "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2, guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFreshFolderName(const std::string& folder) {
  const size_t slash = folder.find_last_of('\\');
  return slash != std::string::npos && folder.compare(slash + 1, sizeof kFolderPrefix - 1, kFolderPrefix) == 0;
}

}  // namespace

std::string CopyIntoFreshFolder(const std::string& ownPath) {
  char temp[MAX_PATH] = {};
  const DWORD tempLength = ::GetTempPathA(MAX_PATH, temp);
  if (tempLength == 0 || tempLength >= MAX_PATH) return std::string();
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    const std::string name = RandomName();
    if (name.empty()) return std::string();
    const std::string folder = std::string(temp, tempLength) + kFolderPrefix + name;
    // Fails when the folder exists: a folder someone else made could hold their files.
    if (!::CreateDirectoryA(folder.c_str(), nullptr)) {
      if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return std::string();
    }
    const std::string copy = folder + "\\" + kCopyName;
    if (folder.size() + 1 + sizeof kCopyName - 1 < MAX_PATH && ::CopyFileA(ownPath.c_str(), copy.c_str(), TRUE))
      return copy;
    ::DeleteFileA(copy.c_str());
    ::RemoveDirectoryA(folder.c_str());
    return std::string();
  }
  return std::string();
}

void RemoveCopyAtRestart(const std::string& copyPath) {
  ::MoveFileExA(copyPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  const std::string folder = FolderOf(copyPath);
  // Deleted in the order given, so the folder is empty by then.
  if (IsFreshFolderName(folder)) ::MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
