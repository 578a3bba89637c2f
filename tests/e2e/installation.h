// What an installation of the sample product leaves in the Wine prefix, how to read it, and how
// to put the prefix back as it was: the end-to-end tests clean before and after every test, so
// no test ever sees another's leftovers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The folder the installer proposes in the test prefix (the root of the program-files drive is
// writable there, so the installation is registered for the whole machine).
constexpr char kProposedInstallDir[] = "C:\\Maroven\\Tolvar";
constexpr char kProductWindowClass[] = "DravoMainWindowClass";

struct ShortcutPaths {
  std::string desktop;             // <desktop>\Brenlo.lnk
  std::string quickLaunch;         // <appdata>\Microsoft\Internet Explorer\Quick Launch\Brenlo.lnk
  std::string startMenuFolder;     // <start menu>\Brenlo
  std::string startMenuProduct;    // <start menu>\Brenlo\Brenlo.lnk
  std::string startMenuUninstall;  // <start menu>\Brenlo\完全卸载.lnk
};
ShortcutPaths Shortcuts();
std::string DesktopFolder();
// Where a machine-wide silent install puts them: the all-users desktop and programs folders; it
// makes no quick-launch link (quickLaunch is "").
ShortcutPaths AllUsersShortcuts();
std::string AllUsersDesktopFolder();

// The target a link file names, or "<unreadable link>". COM must be initialised on the thread.
std::string LinkTarget(const std::string& linkPath);
// Writes a link to target; false when it cannot.
bool CreateLink(const std::string& linkPath, const std::string& target);

struct RegistryKey {
  HKEY root;
  std::string path;
  std::string Describe() const;
};
// The three places of the uninstall entry: per user, machine-wide in the 32-bit branch, and
// machine-wide under the product's older key.
std::vector<RegistryKey> UninstallKeys();
// Where an older edition's uninstall command may be registered: both branches under both roots.
std::vector<RegistryKey> OlderEditionKeys();
// Where a machine-wide entry is written: the 32-bit branch when its "Uninstall" key exists,
// otherwise the older key (the same test the installer makes).
RegistryKey MachineUninstallKey();
bool KeyExists(const RegistryKey& key);
// A REG_SZ value; `found` false when the key or value is missing or of another type. The text
// ends before the terminating zero, and `storedSize` (when given) is the data size as stored.
std::string ReadRegistryText(const RegistryKey& key, const char* value, bool* found, DWORD* storedSize = nullptr);
bool WriteRegistryText(const RegistryKey& key, const char* value, const std::string& text);

// The sample product as built (<build>\sample-product) and as published (<build>\sample-release).
std::string SampleProductDir();
std::string SampleReleaseDir();
// Every file below a folder, as relative paths with backslashes ("data\quotes.csv").
std::vector<std::string> FilesBelow(const std::string& folder);
// A relative path as it goes into a URL: backslashes as slashes, a GBK trail byte 0x5C kept.
std::string WithSlashes(std::string relativePath);
// [Version] `key` of the published update.ini.
std::string PublishedReleaseValue(const char* key);

// Copies the sample product's files into a folder (creating it); false when one copy fails.
bool CopySampleProduct(const std::string& folder);

// Removes what installations leave: the proposed install folder and the given extra folders
// (whole trees), an empty "C:\Maroven", the shortcuts, the uninstall entries and any registered
// older edition, "c:\log.txt", and ends every running main.exe.
void CleanPrefix(const std::vector<std::string>& extraFolders = {});
