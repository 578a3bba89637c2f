// The end of a completed download phase: staged files into place, the version record, shortcuts,
// the uninstall entry, the campaign file and the completion report.
#pragma once

#include <windows.h>

#include <cstdint>

#include "telemetry/analytics_url.h"

class CInstalDlg;
class InstallContext;

// Runs once, on the user-interface thread, when no download thread is left and the download was
// complete. Shows the file-move notice when a file could not be moved and carries on regardless.
void FinishInstallation(CInstalDlg& window);

// The two halves, for the window and for an install without one. No download thread may run.
//
// Moves the staged files into place and, when every one moved, writes the version record.
// Returns the number of files that could not be moved; each is named in the log.
int MoveFilesIntoPlace(InstallContext& context);

// What the rest of the finalisation needs besides the install context.
struct FinishChoices {
  int32_t perMachine = 0;
  bool desktopShortcut = true;
  bool quickLaunchShortcut = true;
  // The all-users desktop and programs folders, and no quick launch or taskbar, which belong to
  // one user: for a machine-wide unattended install. The window keeps the user's folders.
  bool allUsersShortcuts = false;
  uint32_t installStartTick = 0;
  ReportHosts reportHosts = ConfiguredReportHosts();
};

// Shortcuts (COM for this scope of the calling thread), the uninstall entry and the campaign
// file, then starts the detached completion report. Returns the report thread's handle, owned by
// the caller, or null when it could not start.
HANDLE CompleteInstallation(const InstallContext& context, const FinishChoices& choices);
