// What the sample product's uninstaller removes: the files the installation made, the
// installer's shortcuts and the uninstall entry. Each operation adds what it did, and what it could not remove, to the
// report; none of them asks anything. Call them on one thread with COM initialised
// (apartment model) for the shortcuts.
#pragma once

#include <string>
#include <vector>

struct UninstallReport {
  int filesRemoved = 0;
  int foldersRemoved = 0;
  int shortcutsRemoved = 0;
  int entriesRemoved = 0;
  std::vector<std::string> leftBehind;  // paths and registry keys that could not be removed
  std::vector<std::string> kept;        // what the installation did not make: left in place
};

// True when `folder` may be emptied: the shape IsInstallFolderShape accepts, a real folder (not a
// link to another place), and the product's main.exe and capital.ini in it.
bool LooksLikeInstallation(const std::string& folder);

// The shortcuts the installer made for this folder: desktop and quick-launch "Brenlo.lnk" and the
// start-menu folder "Brenlo" with "Brenlo.lnk" and "完全卸载.lnk". A link of that name whose
// target lies elsewhere belongs to another installation and stays.
void RemoveShortcuts(const std::string& folder, UninstallReport& report);

// The uninstall entries (current user; machine-wide in the 32-bit branch; machine-wide under the
// older product key) whose "UninstallString" runs this folder's uninstaller.
void RemoveUninstallEntries(const std::string& folder, UninstallReport& report);

// Deletes from the install folder, and from the staging folder when server.ini put it elsewhere,
// what the installation made (see InstallationRecord; the file lists are the md5.txt files in
// the staging folders), then every folder that this leaves empty, then the maker folder above
// the install folder when that is named "Maroven" and is left empty. Everything else is kept and
// named in the report: a folder that holds nothing the installation made is named as a whole.
// A link (junction or symbolic link) is never the installation's: it is kept, and neither it
// nor what it points to is entered or changed.
void RemoveInstalledFiles(const std::string& folder, UninstallReport& report);
