// The product's shortcuts for the current user: desktop, quick launch (pinned to the taskbar)
// and the start-menu folder. Every step is silent: a failure ends only that step.
//
// User-interface thread, between the caller's CoInitialize and CoUninitialize: the link object is
// an apartment object created and released within each call.
#pragma once

#include <string>

// Whose folders the desktop and start-menu links go into. A machine-wide unattended install runs
// as whoever the deployment tool runs as (often SYSTEM, whose own desktop nobody sees), so it uses
// the folders every user shares: the all-users desktop and programs folder.
enum class ShortcutScope { CurrentUser, AllUsers };

// The file-system path of a shell folder (a CSIDL value), or "" when it cannot be resolved.
std::string GetShellFolder(int csidl);

// The application-data folder + "\Microsoft\Internet Explorer\Quick Launch", or "" when the
// application-data folder cannot be resolved.
std::string GetQuickLaunchFolder();

// Saves folder + "\" + linkName as a shell link to `target` with the show command SW_SHOWNORMAL
// and nothing else. 1 when the file was saved, otherwise 0 (also for an empty folder, or a link
// path too long for the ANSI path limit, which would otherwise be saved under a cut-off name).
int CreateShellLink(const std::string& folder, const std::string& target, const std::string& linkName);

// "Brenlo.lnk" on the desktop, replacing one that is there, when the box is ticked; then appends
// the desktop folder, the target and "OK!" or "FAIL!" as three lines to "c:\log.txt". 1 when the
// link was saved. For all users the link goes to the all-users desktop.
int CreateDesktopShortcut(const std::string& installDir, bool desktopTicked,
                          ShortcutScope scope = ShortcutScope::CurrentUser);

// "Brenlo.lnk" in the quick-launch folder when the box is ticked, then asks the shell to pin it
// to the taskbar. The request shows no error box where the shell does not know the verb. 1 when
// the link was saved.
int CreateQuickLaunchShortcut(const std::string& installDir, bool quickLaunchTicked);

// "Brenlo.lnk" and "完全卸载.lnk" (to uninstal.exe) in <start menu>\Brenlo, or for all users in
// <all users' programs>\Brenlo. The number of links saved, 0 to 2.
int CreateStartMenuShortcuts(const std::string& installDir, ShortcutScope scope = ShortcutScope::CurrentUser);
