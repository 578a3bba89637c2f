#include "uninstall_removal.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <initializer_list>

#include "release/download_job.h"
#include "text/gbk_text.h"
#include "release/job_list_format.h"
#include "release/release_rules.h"
#include "framework/handle.h"
#include "shell_paths.h"
#include "system/desktop_shell.h"
#include "uninstall_rules.h"

namespace {

constexpr char kLinkName[] = "Brenlo.lnk";
constexpr char kUninstallLinkName[] = "完全卸载.lnk";
constexpr char kStartMenuFolder[] = "Brenlo";
constexpr char kQuickLaunchSuffix[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kMakerFolder[] = "Maroven";

struct UninstallKey {
  HKEY root;
  const char* path;
};
const UninstallKey kUninstallKeys[] = {
    {HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{a905df5b-adf5-4654-9031-727e450f6b767}"},
    {HKEY_LOCAL_MACHINE,
     "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{a905df5b-adf5-4654-9031-727e450f6b767}"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2749}"},
};

DWORD Attributes(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

bool IsFile(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveLinkTo(const std::string& linkPath, const std::string& target, UninstallReport& report) {
  if (!IsFile(linkPath) || !SamePathIgnoringCase(ReadLinkTarget(linkPath), target)) return;
  if (::DeleteFileA(linkPath.c_str())) {
    ++report.shortcutsRemoved;
  } else {
    report.leftBehind.push_back(linkPath);
  }
}

// Removes what the installation made in the folder, then the folder when nothing is left in it.
// True when the folder is gone.
bool RemoveMadeFiles(const std::string& folder, const InstallationRecord& made, UninstallReport& report) {
  bool emptied = true;
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (find) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = folder + "\\" + name;
      const DWORD a = found.dwFileAttributes;
      // The installer makes no links, and what a link points to lies elsewhere: its attributes
      // are not even read here, let alone changed.
      const bool link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (a & FILE_ATTRIBUTE_DIRECTORY) {
        if (link || !made.HoldsMadeFiles(child)) {
          report.kept.push_back(child);
          emptied = false;
        } else if (!RemoveMadeFiles(child, made, report)) {
          emptied = false;
        }
        continue;
      }
      if (link || !made.MadeFile(child)) {
        report.kept.push_back(child);
        emptied = false;
        continue;
      }
      if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesA(child.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
      if (::DeleteFileA(child.c_str())) {
        ++report.filesRemoved;
      } else {
        report.leftBehind.push_back(child);
        emptied = false;
      }
    } while (::FindNextFileA(find.get(), &found));
  }
  find.reset();
  // A folder that still holds something kept or left behind stays; what it holds is named.
  if (!emptied) return false;
  if (::RemoveDirectoryA(folder.c_str())) {
    ++report.foldersRemoved;
    return true;
  }
  report.leftBehind.push_back(folder);
  return false;
}

// [Update] CacheDir of the install folder's server.ini, as the installer reads it.
std::string ReadCacheDir(const std::string& folder) {
  char value[MAX_PATH] = {};
  ::GetPrivateProfileStringA("Update", "CacheDir", "", value, sizeof value, (folder + "/server.ini").c_str());
  return value;
}

// The paths an md5.txt lists; none when it is missing, unreadable or larger than the installer
// would load.
std::vector<std::string> ListedPaths(const std::string& listPath) {
  UniqueFile file(::CreateFileA(listPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(kMaxJobListBytes))
    return {};
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() && (!::ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) ||
                        read != text.size()))
    return {};
  std::vector<DownloadJob> jobs;
  ParseJobList(text, jobs);
  std::vector<std::string> paths;
  for (const DownloadJob& job : jobs) paths.push_back(job.relativePath);
  return paths;
}

bool IsRealFolder(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool LooksLikeInstallation(const std::string& folder) {
  return IsInstallFolderShape(folder) && IsRealFolder(folder) && IsFile(folder + "\\main.exe") &&
         IsFile(folder + "\\capital.ini");
}

void RemoveShortcuts(const std::string& folder, UninstallReport& report) {
  const std::string program = folder + "\\main.exe";
  const std::string desktop = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
  if (!desktop.empty()) RemoveLinkTo(desktop + "\\" + kLinkName, program, report);

  const std::string appData = ShellFolderPath(CSIDL_APPDATA);
  if (!appData.empty()) {
    const std::string quickLaunch = appData + kQuickLaunchSuffix + "\\" + kLinkName;
    if (IsFile(quickLaunch) && SamePathIgnoringCase(ReadLinkTarget(quickLaunch), program)) AskShellForTaskbarVerb(quickLaunch, "taskbarunpin");
    RemoveLinkTo(quickLaunch, program, report);
  }

  // A machine-wide silent install put its links into the folders all users share.
  const std::string allDesktop = ShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
  if (!allDesktop.empty()) RemoveLinkTo(allDesktop + "\\" + kLinkName, program, report);

  for (const int menu : {CSIDL_STARTMENU, CSIDL_COMMON_PROGRAMS}) {
    const std::string startMenu = ShellFolderPath(menu);
    if (startMenu.empty()) continue;
    const std::string links = startMenu + "\\" + kStartMenuFolder;
    RemoveLinkTo(links + "\\" + kLinkName, program, report);
    RemoveLinkTo(links + "\\" + kUninstallLinkName, folder + "\\uninstal.exe", report);
    // Only when nothing else is left in it; a failure here is no failure of the uninstall.
    ::RemoveDirectoryA(links.c_str());
  }
}

// A key the installer made on the way to its own, removed only when nothing else is kept in it.
void RemoveKeyIfEmpty(HKEY root, const std::string& path) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return;
  UniqueRegKey key(opened);
  DWORD subkeys = 1;
  DWORD values = 1;
  const LONG queried = ::RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr);
  key.reset();
  if (queried == ERROR_SUCCESS && subkeys == 0 && values == 0) ::RegDeleteKeyA(root, path.c_str());
}

// The installer's record of the highest release serial it accepted under the entry's root: the
// product is gone, so a later installation starts again from the installer's own floor.
void RemoveReleaseSerialRecord(HKEY root) {
  ::RegDeleteKeyA(root, kReleaseSerialKey);
  std::string parent = kReleaseSerialKey;
  for (int level = 0; level < 2; ++level) {
    parent.resize(parent.rfind('\\'));
    RemoveKeyIfEmpty(root, parent);
  }
}

void RemoveUninstallEntries(const std::string& folder, UninstallReport& report) {
  for (const UninstallKey& key : kUninstallKeys) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(key.root, key.path, 0, KEY_READ, &opened) != ERROR_SUCCESS) continue;
    UniqueRegKey entry(opened);
    char command[1024] = {};
    DWORD size = sizeof command - 1;
    DWORD type = 0;
    const LONG read = ::RegQueryValueExA(entry.get(), "UninstallString", nullptr, &type,
                                         reinterpret_cast<BYTE*>(command), &size);
    entry.reset();
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    if (!CommandRunsUninstallerOf(command, folder)) continue;
    if (::RegDeleteKeyA(key.root, key.path) == ERROR_SUCCESS) {
      ++report.entriesRemoved;
      RemoveReleaseSerialRecord(key.root);
    } else {
      report.leftBehind.push_back(std::string(key.root == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\") + key.path);
    }
  }
}

void RemoveInstalledFiles(const std::string& folder, UninstallReport& report) {
  // Read before anything goes: server.ini and the lists may be among the listed files.
  const std::vector<std::string> staging = StagingFolders(folder, ReadCacheDir(folder));
  std::vector<std::string> listed;
  for (const std::string& stagingDir : staging) {
    const std::vector<std::string> paths = ListedPaths(stagingDir + "\\md5.txt");
    listed.insert(listed.end(), paths.begin(), paths.end());
  }
  const InstallationRecord made(folder, staging, listed);

  const bool folderGone = RemoveMadeFiles(folder, made, report);
  for (size_t i = 1; i < staging.size(); ++i) {
    const std::string& elsewhere = staging[i];
    // Inside the install folder it has been visited already.
    if (IsPathInside(elsewhere, folder) || Attributes(elsewhere) == INVALID_FILE_ATTRIBUTES) continue;
    if (IsRealFolder(elsewhere)) {
      RemoveMadeFiles(elsewhere, made, report);
    } else {
      report.kept.push_back(elsewhere);
    }
  }
  if (!folderGone) return;
  const std::string maker = ParentFolder(folder);
  const std::string makerName = maker.substr(ParentFolder(maker).size() + 1);
  if (SamePathIgnoringCase(makerName, kMakerFolder) && ::RemoveDirectoryA(maker.c_str())) ++report.foldersRemoved;
}
