/*
 * Describes and resets what installations leave in the prefix: shortcut paths built from shell
 * folders, uninstall registry keys, and the sample product's folders. The registry helpers take a
 * RegistryKey, a root plus a path, so the lists from UninstallKeys and OlderEditionKeys go
 * straight into KeyExists, ReadRegistryText and CleanPrefix. FilesBelow yields sorted relative
 * paths, which CopySampleProduct and the tests join to either the sample folder or the install
 * folder. CleanPrefix ends the product first, then deletes folders, links and keys, and ignores
 * each failure.
 */
#include "e2e/installation.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "files/folders.h"
#include "release/release_rules.h"
#include "text/gbk_text.h"
#include "framework/com_ptr.h"
#include "framework/handle.h"
#include "shell_paths.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr char kProductKey[] = "{a905df5b-adf5-4654-9031-727e450f6b767}";
constexpr char kOlderProductKey[] = "{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2749}";
constexpr char kOlderEditionKey[] = "{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}";
// The Wow6432Node branch is where a 32-bit program's machine-wide entries land on a 64-bit system;
// MachineUninstallKey tests for it.
constexpr char kUninstallBranch[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kWowUninstallBranch[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Lists one folder level and recurses into its subfolders, appending file paths relative to the
// starting folder; the prefix grows by one folder name and a backslash per level. A folder that
// cannot be listed adds nothing, and folders themselves never appear.
void CollectFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& files) {
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return;
  do {
    const std::string name = found.cFileName;
    // The listing includes the folder itself and its parent, and recursing into them would never
    // end.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectFiles(folder + "\\" + name, prefix + name + "\\", files);
    } else {
      files.push_back(prefix + name);
    }
  } while (::FindNextFileA(find.get(), &found));
}

}  // namespace

std::string DesktopFolder() { return ShellFolderPath(CSIDL_DESKTOPDIRECTORY); }

ShortcutPaths Shortcuts() {
  ShortcutPaths paths;
  paths.desktop = DesktopFolder() + "\\Brenlo.lnk";
  paths.quickLaunch = ShellFolderPath(CSIDL_APPDATA) + "\\Microsoft\\Internet Explorer\\Quick Launch\\Brenlo.lnk";
  paths.startMenuFolder = ShellFolderPath(CSIDL_STARTMENU) + "\\Brenlo";
  paths.startMenuProduct = paths.startMenuFolder + "\\Brenlo.lnk";
  paths.startMenuUninstall = paths.startMenuFolder + "\\完全卸载.lnk";
  return paths;
}

std::string AllUsersDesktopFolder() { return ShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY); }

// Leaves quickLaunch empty, and CleanPrefix checks for that before it deletes a quick-launch link.
ShortcutPaths AllUsersShortcuts() {
  ShortcutPaths paths;
  paths.desktop = AllUsersDesktopFolder() + "\\Brenlo.lnk";
  paths.startMenuFolder = ShellFolderPath(CSIDL_COMMON_PROGRAMS) + "\\Brenlo";
  paths.startMenuProduct = paths.startMenuFolder + "\\Brenlo.lnk";
  paths.startMenuUninstall = paths.startMenuFolder + "\\完全卸载.lnk";
  return paths;
}

std::string LinkTarget(const std::string& linkPath) {
  const std::string target = ReadLinkTarget(linkPath);
  // An empty target from ReadLinkTarget becomes a placeholder, so failure messages still show
  // something.
  return target.empty() ? "<unreadable link>" : target;
}

// Creates the shell link object in process, sets its target and saves it through IPersistFile,
// whose Save takes a wide path; a COM failure before saving returns false.
bool CreateLink(const std::string& linkPath, const std::string& target) {
  ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.put()))))
    return false;
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) return false;
  link->SetPath(target.c_str());
  MakeSureFolderPathExists(linkPath.c_str());
  return SUCCEEDED(file->Save(AnsiToWide(linkPath).c_str(), TRUE));
}

std::string RegistryKey::Describe() const {
  // Any root other than HKEY_CURRENT_USER prints as HKLM.
  return std::string(root == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\") + path;
}

std::vector<RegistryKey> UninstallKeys() {
  return {{HKEY_CURRENT_USER, std::string(kUninstallBranch) + "\\" + kProductKey},
          {HKEY_LOCAL_MACHINE, std::string(kWowUninstallBranch) + "\\" + kProductKey},
          {HKEY_LOCAL_MACHINE, std::string(kUninstallBranch) + "\\" + kOlderProductKey}};
}

std::vector<RegistryKey> OlderEditionKeys() {
  std::vector<RegistryKey> keys;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const char* branch : {kWowUninstallBranch, kUninstallBranch})
      keys.push_back({root, std::string(branch) + "\\" + kOlderEditionKey});
  }
  return keys;
}

RegistryKey MachineUninstallKey() {
  // Only the existence of the Wow6432Node Uninstall branch decides this; the product key itself
  // need not exist yet.
  if (KeyExists({HKEY_LOCAL_MACHINE, kWowUninstallBranch}))
    return {HKEY_LOCAL_MACHINE, std::string(kWowUninstallBranch) + "\\" + kProductKey};
  return {HKEY_LOCAL_MACHINE, std::string(kUninstallBranch) + "\\" + kOlderProductKey};
}

bool KeyExists(const RegistryKey& key) {
  HKEY opened = nullptr;
  // Opening with read access is the whole test, so a key that exists but refuses reading counts as
  // missing.
  if (::RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  ::RegCloseKey(opened);
  return true;
}

std::string ReadRegistryText(const RegistryKey& key, const char* value, bool* found, DWORD* storedSize) {
  *found = false;
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::string();
  UniqueRegKey owner(opened);
  char data[1024] = {};
  // One byte less than the zeroed buffer, so a stored value without its terminating zero still
  // ends in one; a longer value makes the query fail and reads as not found.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::string();
  *found = true;
  // The size is the stored byte count, including the terminating zero when the writer stored one:
  // "abc" written by WriteRegistryText gives 4.
  if (storedSize) *storedSize = size;
  return data;
}

bool WriteRegistryText(const RegistryKey& key, const char* value, const std::string& text) {
  HKEY created = nullptr;
  // Creates the key when it is missing, so writing into a fresh prefix needs no setup.
  if (::RegCreateKeyExA(key.root, key.path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
    return false;
  UniqueRegKey owner(created);
  // The size counts the terminating zero, as REG_SZ data expects.
  return ::RegSetValueExA(created, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::string SampleProductDir() { return BinaryDir() + "\\sample-product"; }
std::string SampleReleaseDir() { return BinaryDir() + "\\sample-release"; }

std::string WithSlashes(std::string relativePath) {
  // Steps by character rather than by byte, so the second byte of a double-byte GBK character is
  // never taken for a backslash; "data\quotes.csv" becomes "data/quotes.csv".
  for (size_t i = 0; i < relativePath.size(); i = NextGbkChar(relativePath, i)) {
    if (relativePath[i] == '\\') relativePath[i] = '/';
  }
  return relativePath;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  CollectFiles(folder, "", files);
  // Sorted so the order does not depend on how the file system lists its entries.
  std::sort(files.begin(), files.end());
  return files;
}

std::string PublishedReleaseValue(const char* key) {
  char value[260] = {};
  ::GetPrivateProfileStringA("Version", key, "", value, sizeof value, (SampleReleaseDir() + "\\update.ini").c_str());
  return value;
}

bool CopySampleProduct(const std::string& folder) {
  for (const std::string& file : FilesBelow(SampleProductDir())) {
    const std::string target = folder + "\\" + file;
    MakeSureFolderPathExists(target.c_str());
    // Existing files are overwritten. The first failed copy stops the loop and leaves the earlier
    // copies in place.
    if (!::CopyFileA((SampleProductDir() + "\\" + file).c_str(), target.c_str(), FALSE)) return false;
  }
  return true;
}

void CleanPrefix(const std::vector<std::string>& extraFolders) {
  // Ended first so that no running product holds files that are about to be removed.
  EndProcessesNamed("main.exe");
  ScratchFolder::RemoveTree(kProposedInstallDir);
  ::RemoveDirectoryA("C:\\Maroven");
  for (const std::string& folder : extraFolders) ScratchFolder::RemoveTree(folder);
  for (const ShortcutPaths& links : {Shortcuts(), AllUsersShortcuts()}) {
    ::DeleteFileA(links.desktop.c_str());
    if (!links.quickLaunch.empty()) ::DeleteFileA(links.quickLaunch.c_str());
    ScratchFolder::RemoveTree(links.startMenuFolder);
  }
  // The result of each deletion is ignored, because keys that are already absent are the usual
  // case.
  for (const RegistryKey& key : UninstallKeys()) ::RegDeleteKeyA(key.root, key.path.c_str());
  for (const RegistryKey& key : OlderEditionKeys()) ::RegDeleteKeyA(key.root, key.path.c_str());
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) ::RegDeleteKeyA(root, kReleaseSerialKey);
  ::DeleteFileA("c:\\log.txt");
}
