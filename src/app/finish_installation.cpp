/*
 * Finishes an install whose download phase is over. MoveFilesIntoPlace moves the staged files and
 * writes the version record and release serial only when none failed. CompleteInstallation then
 * makes the shortcuts inside a COM apartment, writes the uninstall entry and campaign file, logs
 * each outcome, and starts the completion report thread. FinishInstallation runs both halves for
 * the window: it shows a modal notice when a move failed, carries on regardless, and hands the
 * report thread's handle to the window.
 */
#include "app/finish_installation.h"

#include <windows.h>
#include <process.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/instal_dlg.h"
#include "app/instal_dlg_internal.h"
#include "controls/dlg_msg.h"
#include "log/install_log.h"
#include "download/manifests.h"
#include "download/signed_release.h"
#include "framework/com_apartment.h"
#include "system/campaign_file.h"
#include "system/shortcuts.h"
#include "system/staged_files.h"
#include "system/uninstall_entry.h"
#include "telemetry/statistics_reports.h"

namespace {

constexpr char kMoveFailed[] = "尊敬的用户,系统检测到有文件被占用或权限不足,请确认后重试!";
// Pause after the move-failed notice is dismissed, before the shortcuts and the rest go ahead.
constexpr DWORD kAfterMoveNoticeMs = 500;

// Starts the detached completion report; its handle is kept only for the bounded wait at exit.
HANDLE StartCompletionReport(const InstallContext& context, const FinishChoices& choices) {
  auto report = std::make_unique<CompletionReport>();
  report->stagingDir = context.GetStagingDir();
  report->deviceId = context.GetDeviceId();
  report->productId = context.GetProductId();
  report->installStartTick = choices.installStartTick;
  report->hosts = choices.reportHosts;
  // Until the thread starts, the unique_ptr owns the report, so a failed start frees it here and
  // returns null.
  const uintptr_t thread = ::_beginthreadex(nullptr, 0, &ReportCompletion, report.get(), 0, nullptr);
  if (thread == 0) return nullptr;
  report.release();  // the thread owns it now
  return reinterpret_cast<HANDLE>(thread);
}

// The files a failed move left behind, read under the lock and logged after it.
void LogUnmovedFiles(InstallContext& context) {
  std::vector<std::string> unmoved;
  {
    std::lock_guard<CriticalSection> guard(context.lock);
    for (const DownloadJob* job : context.jobs) {
      // Staged jobs are those the move could not place and Pending ones never reached staging;
      // jobs in any other state are not logged.
      if (job->state == Staged) unmoved.push_back("not moved into place (in use or access denied): " + job->relativePath);
      if (job->state == Pending) unmoved.push_back("never fetched: " + job->relativePath);
    }
  }
  for (const std::string& line : unmoved) LogLine(line);
}

}  // namespace

int MoveFilesIntoPlace(InstallContext& context) {
  const std::string stagingDir = context.GetStagingDir();
  const int failures = MoveStagedFiles(context.GetInstallDir(), stagingDir, context.jobs, context.lock);
  // A partial install gets neither the version record nor the release serial.
  if (failures == 0) {
    WriteVersionRecord(stagingDir);
    WriteReleaseSerial(context, stagingDir);
    LogLine("files moved into place; version record written");
  } else {
    LogUnmovedFiles(context);
    LogLine(std::to_string(failures) + " files could not be moved into place; no version record");
  }
  return failures;
}

HANDLE CompleteInstallation(const InstallContext& context, const FinishChoices& choices) {
  const std::string installDir = context.GetInstallDir();
  const ShortcutScope scope = choices.allUsersShortcuts ? ShortcutScope::AllUsers : ShortcutScope::CurrentUser;
  // An all-users install never asks for quick launch, and its log line leaves the quick-launch
  // part out.
  const bool quickLaunchAsked = choices.quickLaunchShortcut && !choices.allUsersShortcuts;
  int desktop = 0;
  int quickLaunch = 0;
  int startMenu = 0;
  {
    // The apartment's scope closes at the brace below, after all three shortcut calls and before
    // the logging.
    ComApartment com;
    desktop = CreateDesktopShortcut(installDir, choices.desktopShortcut, scope);
    quickLaunch = CreateQuickLaunchShortcut(installDir, quickLaunchAsked);
    startMenu = CreateStartMenuShortcuts(installDir, scope);
  }
  // With asked false the text is "not asked for" whatever was saved; with asked true and saved 0
  // it is "FAILED".
  const auto outcome = [](bool asked, int saved) { return !asked ? "not asked for" : saved ? "saved" : "FAILED"; };
  const std::string asked =
      choices.allUsersShortcuts
          ? std::string("shortcuts for all users (desktop ") + (choices.desktopShortcut ? "yes" : "no") +
                ", start menu; no quick launch or taskbar): desktop "
          : std::string("shortcuts (desktop ") + (choices.desktopShortcut ? "yes" : "no") + ", quick launch " +
                (choices.quickLaunchShortcut ? "yes" : "no") + ", start menu): desktop ";
  LogLine(asked + outcome(choices.desktopShortcut, desktop) +
          (choices.allUsersShortcuts ? std::string() : ", quick launch " + std::string(outcome(quickLaunchAsked, quickLaunch))) +
          ", start menu " + std::to_string(startMenu) + " of 2 links saved");
  LogLine(std::string("uninstall entry ") + (RegisterUninstall(choices.perMachine, installDir) ? "written" : "FAILED") +
          (choices.perMachine ? " for the machine" : " for the user"));
  LogLine(std::string("campaign file ") + (WriteProductIdXml(installDir) ? "written" : "FAILED"));
  return StartCompletionReport(context, choices);
}

void FinishInstallation(CInstalDlg& window) {
  const RECT anchor = ClientRectOnScreen(window.GetSafeHwnd());
  if (MoveFilesIntoPlace(window.installContext) != 0) {
    CDlg_Msg notice(&window);
    notice.title = kMessageTitle;
    notice.body = kMoveFailed;
    notice.kind = 1;
    notice.anchor = anchor;
    LogLine(std::string("message shown: ") + kMoveFailed);
    // Modal, so the finalisation waits for the user; afterwards it goes on with the shortcuts even
    // though files are missing.
    notice.DoModal();
    ::Sleep(kAfterMoveNoticeMs);
  }

  FinishChoices choices;
  choices.perMachine = window.perMachine;
  // Only checkState 1 counts as ticked; any other state means no shortcut.
  choices.desktopShortcut = window.desktopCheck.checkState == 1;
  choices.quickLaunchShortcut = window.quickLaunchCheck.checkState == 1;
  choices.installStartTick = window.installStartTick.load();
  choices.reportHosts = window.reportHosts;
  // The window owns the report thread's handle from here and waits on it when it is destroyed; a
  // null handle means the report never started.
  window.completionThread.reset(CompleteInstallation(window.installContext, choices));
}
