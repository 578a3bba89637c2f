// Starting the installed product from the elevated installer with the user's own rights.
#pragma once

#include <windows.h>

#include <string>

enum class LaunchRoute {
  kShell,   // the desktop shell's process started it, with the rights the user logged on with
  kDirect,  // this process started it (and it inherits this process's rights)
  kFailed,  // neither could start it
};

// Opens `program` with `parameters` (may be empty) in the working folder `folder`, shown
// normally. An elevated installer's child would run as administrator too: files it writes would
// belong to the administrators, and drag and drop from the user's other windows would fail. So
// the desktop shell, which runs with the user's normal rights, is asked to start it through its
// IShellDispatch2::ShellExecute. Where the shell offers no such interface (no desktop shell, or
// another shell than Explorer), the program is started directly, as ShellExecute would.
// User-interface thread; `owner` is the window for any message the direct start shows. Returns
// how it was started.
LaunchRoute LaunchProduct(HWND owner, const std::string& program, const std::string& folder,
                          const std::string& parameters);

// True when the desktop shell offers the interface that LaunchProduct starts programs through.
// The calling thread must have COM initialised.
bool ShellLaunchAvailable();
