// Where the uninstaller's second copy runs from. The copy in the install folder cannot delete its
// own file, so it hands over to a copy elsewhere; that copy runs as administrator, so its folder
// must be one in which nobody can have placed a library before it starts.
#pragma once

#include <string>

// Copies the program at `ownPath` into a folder created just now under the temporary folder,
// with a random name ("Brenlo-uninstal-{...}"); the creation fails rather than reuse a folder
// that exists, so nothing can have been planted in it beforehand. Returns the copy's path, or ""
// (and leaves nothing behind) when no folder could be made or the copy failed.
std::string CopyIntoFreshFolder(const std::string& ownPath);

// Asks the system to delete the copy at `copyPath` at the next restart, and its folder after it
// when that is one CopyIntoFreshFolder made. A running program cannot delete itself; where the
// request may not be written, the temporary folder keeps the copy.
void RemoveCopyAtRestart(const std::string& copyPath);
