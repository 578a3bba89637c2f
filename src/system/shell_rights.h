// Starting a program with the rights the user logged on with, from a process that runs as
// administrator: the program is created with a copy of the desktop shell's own token, so it
// cannot act as administrator, and the caller still gets its process to wait for.
#pragma once

#include <windows.h>

#include <string>

// Creates the process of `program` (absolute) with `commandLine` in `folder`, shown as
// `showCommand`, with the desktop shell's rights. False, with nothing started, when there is no
// desktop shell whose token can be used (no shell window, another user's shell, or no right to
// create a process with another token). On success `started` holds both handles for the caller
// to close. Texts are in the ANSI code page.
bool StartWithShellRights(const std::string& program, const std::string& commandLine, const std::string& folder,
                          WORD showCommand, PROCESS_INFORMATION* started);
