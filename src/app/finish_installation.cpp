#include "app/finish_installation.h"

#include <windows.h>
#include <process.h>

#include <memory>

#include "app/instal_dlg.h"
#include "app/instal_dlg_internal.h"
#include "controls/dlg_msg.h"
#include "download/manifests.h"
#include "framework/com_apartment.h"
#include "system/campaign_file.h"
#include "system/shortcuts.h"
#include "system/staged_files.h"
#include "system/uninstall_entry.h"
#include "telemetry/statistics_reports.h"

namespace {

constexpr char kMoveFailed[] = "尊敬的用户,系统检测到有文件被占用或权限不足,请确认后重试!";
constexpr DWORD kAfterMoveNoticeMs = 500;

// Starts the detached completion report; its handle is kept only for the bounded wait at exit.
HANDLE StartCompletionReport(const CInstalDlg& window) {
  auto report = std::make_unique<CompletionReport>();
  report->stagingDir = window.installContext.GetStagingDir();
  report->deviceId = window.installContext.GetDeviceId();
  report->productId = window.installContext.GetProductId();
  report->installStartTick = window.installStartTick.load();
  report->hosts = window.reportHosts;
  const uintptr_t thread = ::_beginthreadex(nullptr, 0, &ReportCompletion, report.get(), 0, nullptr);
  if (thread == 0) return nullptr;
  report.release();  // the thread owns it now
  return reinterpret_cast<HANDLE>(thread);
}

}  // namespace

void FinishInstallation(CInstalDlg& window) {
  HWND hwnd = window.GetSafeHwnd();
  const RECT anchor = ClientRectOnScreen(hwnd);
  InstallContext& context = window.installContext;
  const std::string installDir = context.GetInstallDir();
  const std::string stagingDir = context.GetStagingDir();

  const int failures = MoveStagedFiles(installDir, stagingDir, context.jobs, context.lock);
  if (failures == 0) {
    WriteVersionRecord(stagingDir);
  } else {
    CDlg_Msg notice(&window);
    notice.title = kMessageTitle;
    notice.body = kMoveFailed;
    notice.kind = 1;
    notice.anchor = anchor;
    notice.DoModal();
    ::Sleep(kAfterMoveNoticeMs);
  }

  {
    ComApartment com;
    CreateDesktopShortcut(installDir, window.desktopCheck.checkState == 1);
    CreateQuickLaunchShortcut(installDir, window.quickLaunchCheck.checkState == 1);
    CreateStartMenuShortcuts(installDir);
  }
  RegisterUninstall(window.perMachine, installDir);
  WriteProductIdXml(installDir);
  window.completionThread.reset(StartCompletionReport(window));
}
