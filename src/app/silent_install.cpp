#include "app/silent_install.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/finish_installation.h"
#include "download/download_phase.h"
#include "log/install_log.h"
#include "text/log_text.h"
#include "download/manifests.h"
#include "release/url_rules.h"
#include "framework/app.h"
#include "framework/handle.h"
#include "system/install_dir.h"
#include "system/product_id.h"
#include "system/running_instances.h"
#include "telemetry/device_id.h"
#include "telemetry/statistics_reports.h"

namespace {

constexpr char kInstallerVersion[] = "1.0.0.1";
constexpr char kInstanceMutexName[] = "ZentrixInstall";
constexpr DWORD kPollMs = 200;  // the window's progress timer's period
// As the window gives it: each of the report's two requests answers or fails within its own 10 s.
constexpr DWORD kCompletionReportGraceMs = 30000;

bool PathExists(const std::string& path) {
  WIN32_FIND_DATAA found;
  UniqueFind search(::FindFirstFileA(path.c_str(), &found));
  return search.valid();
}

bool DownloadThreadsEnded(const DownloadPhase& phase) {
  return !phase.installThread.load() && !phase.workerThreads[0].load() && !phase.workerThreads[1].load() &&
         !phase.workerThreads[2].load();
}

// Follows the download phase as the window's timer does, writing a line for each tenth of the
// files. False when the time-out came first.
bool WaitForDownloadPhase(const DownloadPhase& phase, uint32_t timeoutSeconds) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds) * 1000;
  int tenthsLogged = 0;
  for (;;) {
    const int tenths = ProgressTenths(phase.progressFraction.load());
    for (; tenthsLogged < tenths; ++tenthsLogged) {
      LogLine("progress " + std::to_string((tenthsLogged + 1) * 10) + " % (" + std::to_string(phase.jobsDone.load()) +
              " of " + std::to_string(phase.jobsTotal.load()) + " files)");
    }
    if (DownloadThreadsEnded(phase)) return true;
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(kPollMs);
  }
}

// Creates the folders as the window's install command does. False, logged, when one cannot be.
bool MakeInstallFolders(InstallContext& context, const std::string& installDir, int32_t perMachine) {
  const FolderPreparation prepared = PrepareInstallFolder(installDir, perMachine);
  if (prepared == FolderPreparation::kRefused) {
    LogLine("the install folder is a file or a link, or lies behind one: " + installDir);
    return false;
  }
  if (prepared != FolderPreparation::kReady) {
    LogLine("the install folder cannot be created: " + installDir);
    return false;
  }
  context.SetInstallDir(installDir);
  context.SetServerUrl(DefaultServerUrl());
  context.SetStagingDir(ReadCacheDir(context.GetInstallDir(), context.GetStagingDir()));
  if (PrepareStagingFolder(context.GetInstallDir(), context.GetStagingDir(), perMachine) != FolderPreparation::kReady) {
    LogLine("the staging folder cannot be created: " + context.GetStagingDir());
    return false;
  }
  return true;
}

}  // namespace

InstallSwitches BeginInstallerRun() {
  const std::string arguments = ArgumentsOf(::GetCommandLineA());
  const InstallSwitches switches = ParseInstallSwitches(arguments);
  const std::string logPath = switches.logPath.empty() ? DefaultInstallLogPath() : switches.logPath;
  OpenInstallLog(logPath);
  LogLine(std::string("Instal.exe ") + kInstallerVersion + ", switches: " + (arguments.empty() ? "(none)" : arguments));
  return switches;
}

int AnswerUsageRequest(const InstallSwitches& switches) {
  const int code = switches.error.empty() ? kExitInstalled : kExitBadSwitches;
  const std::string text = switches.error.empty() ? InstallUsageText() : switches.error + "\r\n\r\n" + InstallUsageText();
  LogLine(switches.silent ? "usage:" : "message shown:");
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    LogLine("  " + text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  if (!switches.silent) AfxMessageBox(text.c_str(), code == kExitInstalled ? MB_OK | MB_ICONINFORMATION : MB_OK);
  return code;
}

int RunSilentInstall(const InstallSwitches& switches) {
  // Taken first: a second installer, silent or not, must not remove or close anything either.
  UniqueKernelHandle instanceMutex(::CreateMutexA(nullptr, FALSE, kInstanceMutexName));
  if (!instanceMutex || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    LogLine("another copy of the installer is running");
    return kExitAlreadyRunning;
  }

  const auto phase = std::make_shared<DownloadPhase>();
  InstallContext& context = phase->installContext;
  context.SetDeviceId(GetDeviceId());
  char productId[16];
  std::snprintf(productId, sizeof productId, "%d", PRODUCT_ID);
  context.SetProductId(productId);

  int32_t perMachine = 0;
  const std::string proposed = GetDefaultInstallDir(perMachine);
  const std::string installDir = switches.folder.empty() ? proposed : switches.folder;
  LogLine("install folder " + installDir + (perMachine ? ", registered for the machine" : ", registered for the user"));

  RemovePreviousInstallation(perMachine);
  CloseRunningInstances(installDir);
  context.perMachine = perMachine;

  if (!MakeInstallFolders(context, installDir, perMachine)) return kExitFolderFailed;
  if (PathExists(context.GetInstallDir() + "\\data\\productid.xml")) {
    SendBeginRecord(context.GetInstallDir(), context.GetDeviceId());
  }

  const std::string deviceId = context.GetDeviceId();
  phase->sendBeginInstallEvent = [deviceId] { SendBeginInstallEvent(deviceId); };
  const DWORD started = ::GetTickCount();
  StartInstallThread(phase);
  const bool ended = WaitForDownloadPhase(*phase, switches.timeoutSeconds);
  if (!ended || phase->downloadComplete.load() != 1) {
    LogLine("the download phase gave up after " + FormatSeconds(::GetTickCount() - started) + " (/TIMEOUT=" +
            std::to_string(switches.timeoutSeconds) + ")");
    if (StopDownloadThreads(*phase)) {
      // A worker ended by force may hold a lock of the heap or the transfer library: end now,
      // before anything else could need it.
      EndInstallerRun(kExitDownloadTimedOut, RunKind::Silent);
      ::TerminateProcess(::GetCurrentProcess(), kExitDownloadTimedOut);
    }
    return kExitDownloadTimedOut;
  }
  LogLine("download phase done in " + FormatSeconds(::GetTickCount() - started) + ", " +
          std::to_string(phase->jobsDone.load()) + " files fetched");

  const int failures = MoveFilesIntoPlace(context);
  FinishChoices choices;
  choices.perMachine = perMachine;
  choices.desktopShortcut = !switches.noShortcuts;
  choices.quickLaunchShortcut = !switches.noShortcuts;
  choices.installStartTick = phase->installStartTick.load();
  UniqueKernelHandle report(CompleteInstallation(context, choices));
  if (report) ::WaitForSingleObject(report.get(), kCompletionReportGraceMs);

  ClearJobsAfterStop(*phase, StopDownloadThreads(*phase));
  return failures == 0 ? kExitInstalled : kExitFilesInUse;
}

void EndInstallerRun(int exitCode, RunKind kind) {
  const std::string result = kind == RunKind::Window                              ? "the window closed"
                             : kind == RunKind::Usage && exitCode == kExitInstalled ? "usage shown"
                                                                                    : ExitCodeMeaning(exitCode);
  LogLine("result: " + result + ", exit code " + std::to_string(exitCode));
  CloseInstallLog();
}
