#include "files/protected_folders.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "files/folder_path_rules.h"
#include "files/protected_folder_rules.h"
#include "files/safe_file.h"
#include "framework/handle.h"

namespace {

struct LocalFreeTraits {
  using Value = PSECURITY_DESCRIPTOR;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::LocalFree(v); }
};
using UniqueDescriptor = UniqueHandle<LocalFreeTraits>;

UniqueDescriptor DescriptorFrom(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
    return UniqueDescriptor();
  return UniqueDescriptor(descriptor);
}

FoundFolder Examine(const std::string& path) {
  FoundFolder found;
  // Backup semantics open a folder; the reparse flag opens a link or junction itself.
  const UniqueFile handle(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    const DWORD error = ::GetLastError();
    // Anything but "not there" (a file held open without sharing, say) is something in the way.
    found.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return found;
  }
  found.exists = true;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle.get(), &information)) return found;
  found.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  found.finalPath = FinalPathOf(handle.get());
  return found;
}

// Gives an existing folder the descriptor's owner (when it names one) and rights; SetNamedSecurityInfo
// passes the inheritable rules on to everything inside.
bool ApplyDescriptor(const std::string& folder, PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  PACL dacl = nullptr;
  BOOL daclPresent = FALSE, daclDefaulted = FALSE;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
      !::GetSecurityDescriptorDacl(descriptor, &daclPresent, &dacl, &daclDefaulted) || !daclPresent ||
      !::GetSecurityDescriptorControl(descriptor, &control, &revision))
    return false;
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  what |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (owner) what |= OWNER_SECURITY_INFORMATION;
  std::vector<char> name(folder.begin(), folder.end());
  name.push_back('\0');
  return ::SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

}  // namespace

FolderPreparation PrepareFolder(const std::string& folder, const char* sddl) {
  const std::vector<std::string> chain = FoldersToCreate(folder + "\\");
  if (chain.empty()) return FolderPreparation::kFailed;
  // The deepest folder that is there decides whether anything below it may be written.
  size_t firstMissing = chain.size();
  while (firstMissing > 0) {
    const std::string& existing = chain[firstMissing - 1];
    const FoundFolder found = Examine(existing);
    if (!found.exists) {
      --firstMissing;
      continue;
    }
    if (DecideFolderUse(found, LongFullPath(existing)) != FolderUse::kTakeOver) return FolderPreparation::kRefused;
    break;
  }
  UniqueDescriptor descriptor;
  if (sddl) {
    descriptor = DescriptorFrom(sddl);
    if (!descriptor) return FolderPreparation::kFailed;
  }
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.get();
  for (size_t i = firstMissing; i < chain.size(); ++i) {
    if (!::CreateDirectoryA(chain[i].c_str(), descriptor ? &attributes : nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
      return FolderPreparation::kFailed;
  }
  // Looked at again once it is there: a link put in its place meanwhile is refused as well.
  const std::string& target = chain.back();
  if (DecideFolderUse(Examine(target), LongFullPath(target)) != FolderUse::kTakeOver) return FolderPreparation::kRefused;
  if (descriptor && firstMissing == chain.size() && !ApplyDescriptor(target, descriptor.get()))
    return FolderPreparation::kFailed;
  return FolderPreparation::kReady;
}
