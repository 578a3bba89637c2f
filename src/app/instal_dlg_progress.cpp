// The progress timer of the installing page: it turns what the download threads share into the
// percentage and the status line, and ends the download phase once every thread has gone.
#include <windows.h>

#include "app/finish_installation.h"
#include "app/instal_dlg.h"
#include "app/instal_dlg_internal.h"
#include "log/install_log.h"

namespace {

constexpr RECT kProgressBarArea = {200, 277, 400, 283};
constexpr RECT kPercentageArea = {400, 271, 500, 286};
constexpr RECT kStatusArea = {100, 250, 500, 265};

}  // namespace

LRESULT CInstalDlg::OnTimer(WPARAM id, LPARAM) {
  if (id != kProgressTimerId) return Default();

  progressText = FormatProgressText(progressFraction.load());
  if (progressText != progressShownText) {
    // The statics are transparent: what lies beneath them must be repainted with them.
    ::InvalidateRect(hwnd_, &kProgressBarArea, TRUE);
    progressShownText = progressText;
    ::InvalidateRect(hwnd_, &kPercentageArea, TRUE);
  }

  AdvanceStatusLine(statusLine, ::GetTickCount(), networkFailed.load() == 1);
  if (statusLine.statusText != statusShownText) {
    statusShownText = statusLine.statusText;
    ::InvalidateRect(hwnd_, &kStatusArea, TRUE);
  }
  UpdateData(false);

  if (!installThread.load() && !workerThreads[0].load() && !workerThreads[1].load() && !workerThreads[2].load()) {
    EndDownloadPhase();
  }
  return Default();
}

void CInstalDlg::EndDownloadPhase() {
  ::KillTimer(hwnd_, kProgressTimerId);
  if (downloadComplete.load() == 1) {
    LogLine("download phase done, " + std::to_string(jobsDone.load()) + " files fetched");
    FinishInstallation(*this);
    ShowPage(2);
    LogLine("finished page shown");
    return;
  }
  LogLine("download phase ended incomplete; the window closes");
  ::SendMessageA(hwnd_, WM_CLOSE, 0, 0);
  OnOK();
}
