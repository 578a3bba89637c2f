// The desktop shell (Explorer) asked to open a file or apply a verb in its own process, so that
// it happens with the rights the user logged on with, not those of an elevated caller. Shared by
// the installer and the product's uninstaller.
#pragma once

#include <windows.h>

#include <string>

// Asks the shell's IShellDispatch2::ShellExecute to apply `verb` to `file` with `parameters` in
// `folder` (either may be empty), shown normally. Initialises COM on the calling thread for the
// call. False when the desktop shell offers no such interface or refuses.
bool ExecuteThroughDesktopShell(const std::string& file, const std::string& folder, const std::string& parameters,
                                const char* verb);

// True when the desktop shell offers that interface. The calling thread must have COM initialised.
bool DesktopShellAvailable();

// Asks the desktop shell to apply the taskbar verb `verb` ("taskbarpin", "taskbarunpin") to the
// link `linkPath`. Run by an elevated process, ShellExecute would look the verb up among the
// user's own classes too, which every program of the user can write, and run what it found as
// administrator; the shell runs it with the user's rights. Only Windows 7, 8 and 8.1 have these
// verbs; elsewhere nothing is asked, as the shell would answer with an error box. True when the
// shell was asked.
bool AskShellForTaskbarVerb(const std::string& linkPath, const char* verb);

// A window of the desktop shell's process: the shell window, or where the system names none (Wine)
// the desktop window that Explorer names through IShellWindows. Null when neither is
// there. Initialises COM on the calling thread for the call.
HWND DesktopShellWindow();
