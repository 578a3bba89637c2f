// Starting the installed product from the elevated installer with the user's own rights.
#pragma once

#include <windows.h>

#include <string>

enum class LaunchRoute {
  kShell,        // the desktop shell's process started it, with the rights the user logged on with
  kShellRights,  // this process started it with a copy of the desktop shell's token
  kFailed,       // neither could start it; the log says so
};

// Opens `program` with `parameters` (may be empty) in the working folder `folder`, shown
// normally. An elevated installer's child would run as administrator too: files it writes would
// belong to the administrators, and drag and drop from the user's other windows would fail. So
// the desktop shell, which runs with the user's normal rights, is asked to start it through its
// IShellDispatch2::ShellExecute. Where the shell offers no such interface (another shell than
// Explorer), the program is created with a copy of the desktop shell's token; where that cannot be
// had either, it is not started: started directly it would run as administrator. User-interface
// thread. Returns how it was started.
LaunchRoute LaunchProduct(const std::string& program, const std::string& folder, const std::string& parameters);

// True when the desktop shell offers the interface that LaunchProduct starts programs through.
// The calling thread must have COM initialised.
bool ShellLaunchAvailable();
