// An older edition of the product, and running copies of the product. Both run on the
// user-interface thread while the window initialises, before it is first shown, and block it for
// as long as they wait; every wait is bounded, so a program that never ends or never answers
// delays the window but cannot keep it away for ever.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// How an unattended run removes the older edition: its uninstaller starts without a window, and
// every wait ends by `deadlineTick` (GetTickCount64) as well as by its own bound.
struct UnattendedRemoval {
  bool hidden = false;
  ULONGLONG deadlineTick = ~0ULL;
};

// Runs the older edition's registered uninstaller (looked up for perMachine) and waits for it,
// then for any window of its setup wizard to go. The command and how it ended are logged.
void RemovePreviousInstallation(int32_t perMachine, const UnattendedRemoval& how = UnattendedRemoval());

// Asks the product's windows (titles holding [Soft] FullName of installDir\capital.ini) to exit;
// a copy that does not answer [Soft] UpdateExitReturn is terminated, a system dialog's only when
// its program is the product's (see MayTerminateUnansweredCopy). Returns what EnumWindows
// returned.
BOOL CloseRunningInstances(const std::string& installDir);

// The bounds of the waits above, in milliseconds.
struct PreviousEditionWaits {
  DWORD uninstaller = 10 * 60 * 1000;  // its first thread and its process together
  DWORD setupWizard = 10 * 60 * 1000;
  DWORD exitAnswer = 30 * 1000;
  DWORD exitedProduct = 30 * 1000;
  DWORD settle = 3000;  // after a terminated copy, or when an accepted exit cannot be watched
};
// Tests shorten them; the defaults are what the installer uses.
void SetPreviousEditionWaits(const PreviousEditionWaits& waits);
