// Files that a process running as administrator writes in places a standard user can change (the
// user's temporary folder, the root of the system drive, the product's data folder). Such a file
// is opened without following a link at its own name, and it is written only when it is the file
// that was asked for (see safe_write_rules.h): otherwise a user could make the administrator
// overwrite a file of the system through a link. What cannot be written safely is left alone;
// callers go on without it.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handle.h"

// The full, long form of a path, as the final path of its file is written; "" when unknown.
std::string LongFullPath(const std::string& path);

// Where an opened file or folder really is (GetFinalPathNameByHandle, "\\?\C:\..."); "" when
// the system cannot tell.
std::string FinalPathOf(HANDLE file);

// Opens `path` for `access` with `share`, creating it when it is missing; with `truncate` an
// existing file is emptied, but only after it has been found safe. An invalid handle when it
// cannot be opened or must not be written; `refusal` (may be null) then says why.
UniqueFile OpenFileSafely(const std::string& path, DWORD access, DWORD share, bool truncate, std::string* refusal);

// Renames the file at `path` to `newName` in the same folder, replacing a file of that name,
// through a handle of the file itself: a link at `path`, or a file that is not the one asked for,
// is not renamed. True when renamed; false also when there is no such file.
bool RenameFileSafely(const std::string& path, const std::string& newName);
