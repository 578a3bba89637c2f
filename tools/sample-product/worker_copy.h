// Where the uninstaller's second copy runs from. The copy in the install folder cannot delete its
// own file, so it hands over to a copy elsewhere; that copy runs as administrator, so its folder
// must be one in which nobody can have placed a library before it starts.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handle.h"

// The folder under which the copies' folders are made, with its final backslash, or "" when
// unknown. Running as administrator, the user's own temporary folder will not do: every program
// of the user may rename a folder there, or swap a file in it, between the copy and its start. So
// an elevated process uses the system's temporary folder, where a standard user cannot change a
// folder that an administrator made; any other uses the user's temporary folder.
std::string CopiesBaseFolder();

// The copy, held open without write or delete sharing: until the handle goes, nobody can change
// or replace the file. Keep it until the copy's process has started.
struct WorkerCopy {
  std::string path;  // "" when there is none
  UniqueFile held;
};

// Copies the program at `ownPath` into a folder created just now under CopiesBaseFolder(), with a
// random name ("Brenlo-uninstal-{...}"); the creation fails rather than reuse a folder that
// exists, so nothing can have been planted in it beforehand. Elevated, the folder is created with
// rights for the administrators alone (users may only read and run). Returns the copy, or none
// (and leaves nothing behind) when no folder could be made or the copy failed.
WorkerCopy CopyIntoFreshFolder(const std::string& ownPath);

// Asks the system to delete the copy at `copyPath` at the next restart, and its folder after it
// when that is one CopyIntoFreshFolder made. A running program cannot delete itself; where the
// request may not be written, the temporary folder keeps the copy.
void RemoveCopyAtRestart(const std::string& copyPath);
