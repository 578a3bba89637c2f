#include "system/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include <initializer_list>
#include <memory>

#include "files/folders.h"
#include "files/safe_file.h"
#include "log/install_log.h"
#include "system/desktop_shell.h"
#include "framework/com_ptr.h"
#include "framework/handle.h"
#include "system/product_names.h"

namespace {

constexpr char kQuickLaunchSuffix[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kLogPath[] = "c:\\log.txt";
const std::string kProductLink = std::string(kProductDisplayName) + ".lnk";
const std::string kUninstallLink = "完全卸载.lnk";

struct ItemListFree {
  void operator()(ITEMIDLIST* list) const { ::CoTaskMemFree(list); }
};

// Creates the folder and deletes the named links in it, so that each is written anew. False when
// the folder is unknown or cannot be created: an unresolved shell folder must not turn into the
// root of the current drive.
bool PrepareLinkFolder(const std::string& folder, std::initializer_list<std::string> linkNames) {
  if (folder.empty() || !MakeSureFolderPathExists(folder + "\\")) return false;
  for (const std::string& name : linkNames) ::DeleteFileA((folder + "\\" + name).c_str());
  return true;
}

// Text mode: each line ends in CR LF. Shared, so that other readers and writers of the log
// neither block us nor are blocked.
void AppendLogLines(std::initializer_list<std::string> lines) {
  // Any user may create files at the drive's root: a link or second name in the log's place would
  // have the administrator's lines written into another file.
  std::string refusal;
  UniqueFile log = OpenFileSafely(kLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, false, &refusal);
  if (!log) {
    LogLine(std::string(kLogPath) + " not written: " + refusal);
    return;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  DWORD written = 0;
  ::WriteFile(log.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

std::string GetShellFolder(int csidl) {
  ITEMIDLIST* raw = nullptr;
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &raw)) || !raw) return std::string();
  const std::unique_ptr<ITEMIDLIST, ItemListFree> list(raw);
  char buffer[MAX_PATH] = {};
  if (!::SHGetPathFromIDListA(list.get(), buffer)) return std::string();
  return buffer;
}

std::string GetQuickLaunchFolder() {
  const std::string appData = GetShellFolder(CSIDL_APPDATA);
  return appData.empty() ? std::string() : appData + kQuickLaunchSuffix;
}

int CreateShellLink(const std::string& folder, const std::string& target, const std::string& linkName) {
  if (folder.empty()) return 0;
  const std::string path = folder + "\\" + linkName;
  // The ANSI path limit counts bytes with the terminator; converted, the path then fits too.
  if (path.size() >= MAX_PATH) return 0;
  ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.put())))) {
    return 0;
  }
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) return 0;
  link->SetPath(target.c_str());
  link->SetShowCmd(SW_SHOWNORMAL);
  wchar_t widePath[MAX_PATH] = {};
  if (!::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH)) return 0;
  return SUCCEEDED(file->Save(widePath, TRUE)) ? 1 : 0;
}

int CreateDesktopShortcut(const std::string& installDir, bool desktopTicked, ShortcutScope scope) {
  if (!desktopTicked) return 0;
  const std::string folder =
      GetShellFolder(scope == ShortcutScope::AllUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP);
  if (!PrepareLinkFolder(folder, {kProductLink})) return 0;
  const std::string target = installDir + kProgramFile;
  const int saved = CreateShellLink(folder, target, kProductLink);
  AppendLogLines({folder, target, saved ? "OK!" : "FAIL!"});
  return saved;
}

int CreateQuickLaunchShortcut(const std::string& installDir, bool quickLaunchTicked) {
  if (!quickLaunchTicked) return 0;
  const std::string folder = GetQuickLaunchFolder();
  if (!PrepareLinkFolder(folder, {kProductLink})) return 0;
  const int saved = CreateShellLink(folder, installDir + kProgramFile, kProductLink);
  AskShellForTaskbarVerb(folder + "\\" + kProductLink, "taskbarpin");
  return saved;
}

int CreateStartMenuShortcuts(const std::string& installDir, ShortcutScope scope) {
  const std::string startMenu =
      GetShellFolder(scope == ShortcutScope::AllUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_STARTMENU);
  if (startMenu.empty()) return 0;
  const std::string folder = startMenu + "\\" + kProductDisplayName;
  if (!PrepareLinkFolder(folder, {kProductLink, kUninstallLink})) return 0;
  return CreateShellLink(folder, installDir + kProgramFile, kProductLink) +
         CreateShellLink(folder, installDir + kUninstallerFile, kUninstallLink);
}
