// The end of a completed download phase: staged files into place, the version record, shortcuts,
// the uninstall entry, the campaign file and the completion report.
#pragma once

class CInstalDlg;

// Runs once, on the user-interface thread, when no download thread is left and the download was
// complete. Shows the file-move notice when a file could not be moved and carries on regardless.
void FinishInstallation(CInstalDlg& window);
