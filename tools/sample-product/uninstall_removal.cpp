#include "uninstall_removal.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "framework/handle.h"
#include "shell_paths.h"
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

// Windows keeps a pinned copy of the link for the taskbar; the shell removes it on this verb.
// A shell without the verb must not show an error box, so no user interface is allowed.
void UnpinFromTaskbar(const std::string& linkPath) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "taskbarunpin";
  info.lpFile = linkPath.c_str();
  info.nShow = SW_SHOW;
  ::ShellExecuteExA(&info);
}

void RemoveTree(const std::string& folder, UninstallReport& report) {
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (find) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = folder + "\\" + name;
      const DWORD a = found.dwFileAttributes;
      if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesA(child.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child, report);
      } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        // A junction or directory link: removing the directory entry removes only the link.
        if (::RemoveDirectoryA(child.c_str())) {
          ++report.foldersRemoved;
        } else {
          report.leftBehind.push_back(child);
        }
      } else if (::DeleteFileA(child.c_str())) {
        ++report.filesRemoved;
      } else {
        report.leftBehind.push_back(child);
      }
    } while (::FindNextFileA(find.get(), &found));
  }
  find.reset();
  if (::RemoveDirectoryA(folder.c_str())) {
    ++report.foldersRemoved;
  } else {
    report.leftBehind.push_back(folder);
  }
}

}  // namespace

bool LooksLikeInstallation(const std::string& folder) {
  if (!IsInstallFolderShape(folder)) return false;
  const DWORD a = Attributes(folder);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return IsFile(folder + "\\main.exe") && IsFile(folder + "\\capital.ini");
}

void RemoveShortcuts(const std::string& folder, UninstallReport& report) {
  const std::string program = folder + "\\main.exe";
  const std::string desktop = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
  if (!desktop.empty()) RemoveLinkTo(desktop + "\\" + kLinkName, program, report);

  const std::string appData = ShellFolderPath(CSIDL_APPDATA);
  if (!appData.empty()) {
    const std::string quickLaunch = appData + kQuickLaunchSuffix + "\\" + kLinkName;
    if (IsFile(quickLaunch) && SamePathIgnoringCase(ReadLinkTarget(quickLaunch), program)) UnpinFromTaskbar(quickLaunch);
    RemoveLinkTo(quickLaunch, program, report);
  }

  const std::string startMenu = ShellFolderPath(CSIDL_STARTMENU);
  if (!startMenu.empty()) {
    const std::string links = startMenu + "\\" + kStartMenuFolder;
    RemoveLinkTo(links + "\\" + kLinkName, program, report);
    RemoveLinkTo(links + "\\" + kUninstallLinkName, folder + "\\uninstal.exe", report);
    // Only when nothing else is left in it; a failure here is no failure of the uninstall.
    ::RemoveDirectoryA(links.c_str());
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
    } else {
      report.leftBehind.push_back(std::string(key.root == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\") + key.path);
    }
  }
}

void RemoveInstallFolder(const std::string& folder, UninstallReport& report) {
  RemoveTree(folder, report);
  const std::string maker = ParentFolder(folder);
  const std::string makerName = maker.substr(ParentFolder(maker).size() + 1);
  if (SamePathIgnoringCase(makerName, kMakerFolder) && ::RemoveDirectoryA(maker.c_str())) ++report.foldersRemoved;
}
