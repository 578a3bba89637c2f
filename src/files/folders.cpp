#include "files/folders.h"

#include <windows.h>

#include "files/folder_path_rules.h"

namespace {

bool IsExistingFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool MakeSureFolderPathExists(const std::string& path) {
  for (const std::string& folder : FoldersToCreate(path)) {
    // Asking first keeps an existing folder whose parent we may not write to from failing;
    // asking again after a failed create covers a worker that created it in between.
    if (IsExistingFolder(folder)) continue;
    if (!::CreateDirectoryA(folder.c_str(), nullptr) && !IsExistingFolder(folder)) return false;
  }
  return true;
}
