// The install folder proposed on the ready page.
#pragma once

#include <cstdint>
#include <string>

#include "files/protected_folders.h"

// Returns the proposed folder; perMachine becomes 1 when the machine-wide place proved writable.
// Creates the maker folder at the drive root as a side effect, even when the probe then fails.
// User-interface thread, during the window's initialisation.
std::string GetDefaultInstallDir(int32_t& perMachine);

// Prepares the install folder before anything is written in it (see files/protected_folders.h).
// For the whole machine (perMachine 1) the folders created get the protected rights and an
// existing install folder is made the administrators' own; for the user the folders keep the
// user's rights. A file, link or junction in its place or on its way is refused either way.
FolderPreparation PrepareInstallFolder(const std::string& installDir, int32_t perMachine);

// Prepares the staging folder (installDir\data\update unless server.ini names another). For the
// whole machine, data\ stays writable by the users, as the product keeps its own data there, and
// the staging folder inside it is protected again. A staging folder elsewhere is only created, its
// existing folders left as they are: the installer takes over no folder outside the install folder.
FolderPreparation PrepareStagingFolder(const std::string& installDir, const std::string& stagingDir,
                                       int32_t perMachine);

// 64 when Windows itself runs on a 64-bit processor (also for this 32-bit process), else 32.
int Is64BitWindows();
