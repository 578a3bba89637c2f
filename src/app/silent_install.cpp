#include "app/silent_install.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/finish_installation.h"
#include "app/instance_mutex.h"
#include "app/proxy_route.h"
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
#include "installer_version.h"

namespace {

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

enum class PhaseEnd { Ended, TimedOut, CannotWrite };

// Follows the download phase as the window's timer does, writing a line for each tenth of the
// files, until its threads end, the time-out, or a failure that no retry can mend.
PhaseEnd WaitForDownloadPhase(const DownloadPhase& phase, ULONGLONG deadline) {
  int tenthsLogged = 0;
  for (;;) {
    const int tenths = ProgressTenths(phase.progressFraction.load());
    for (; tenthsLogged < tenths; ++tenthsLogged) {
      LogLine("progress " + std::to_string((tenthsLogged + 1) * 10) + " % (" + std::to_string(phase.jobsDone.load()) +
              " of " + std::to_string(phase.jobsTotal.load()) + " files)");
    }
    if (DownloadThreadsEnded(phase)) return PhaseEnd::Ended;
    if (!phase.LastingFailure().empty()) return PhaseEnd::CannotWrite;
    if (::GetTickCount64() >= deadline) return PhaseEnd::TimedOut;
    ::Sleep(kPollMs);
  }
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  return ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// A window program has no console of its own: the usage goes to the standard output a script
// redirected, or to the console of the program that started this one (cmd, PowerShell). False
// when there is neither, as when started from Explorer.
bool WriteToStarterConsole(const std::string& text) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) {
    const DWORD type = ::GetFileType(output);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return WriteAll(output, text);
  }
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  bool written = false;
  {
    UniqueFile console(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    // The prompt was printed before this program started; the usage begins on a line of its own.
    if (console) written = WriteAll(console.get(), "\r\n" + text);
  }
  ::FreeConsole();
  return written;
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
  // A run that finds another one going adds its lines to that run's log rather than moving it
  // aside under its feet.
  OpenInstallLog(logPath, AnotherInstallerRuns() ? LogStart::Append : LogStart::Rotate);
  LogLine(std::string("Instal.exe ") + INSTALLER_VERSION + ", switches: " + (arguments.empty() ? "(none)" : arguments));
  if (switches.error.empty()) ApplyProxySwitch(switches.proxy);
  return switches;
}

int AnswerUsageRequest(const InstallSwitches& switches) {
  const int code = switches.error.empty() ? kExitInstalled : kExitBadSwitches;
  const std::string text = switches.error.empty() ? InstallUsageText() : switches.error + "\r\n\r\n" + InstallUsageText();
  const bool toConsole = !switches.silent && WriteToStarterConsole(text);
  LogLine(switches.silent ? "usage:" : toConsole ? "usage written to the starter's output:" : "message shown:");
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    LogLine("  " + text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  if (!switches.silent && !toConsole) {
    AfxMessageBox(text.c_str(), code == kExitInstalled ? MB_OK | MB_ICONINFORMATION : MB_OK);
  }
  return code;
}

int RunSilentInstall(const InstallSwitches& switches) {
  // Taken first: a second installer, silent or not, must not remove or close anything either.
  InstanceMutexes instanceMutexes;
  if (!TakeInstanceMutexes(instanceMutexes)) {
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

  // The time-out counts from here: the older edition's uninstaller and its wizard get what is
  // left of it (at most the window's own bounds), without a window nobody could answer.
  UnattendedRemoval removal;
  removal.hidden = true;
  removal.deadlineTick = ::GetTickCount64() + static_cast<ULONGLONG>(switches.timeoutSeconds) * 1000;
  RemovePreviousInstallation(perMachine, removal);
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
  const PhaseEnd end = WaitForDownloadPhase(*phase, removal.deadlineTick);
  if (end != PhaseEnd::Ended || phase->downloadComplete.load() != 1) {
    // Read before the stop: a thread ended by force may hold the lock of these texts.
    int code = kExitDownloadTimedOut;
    if (end == PhaseEnd::CannotWrite) {
      code = kExitCannotWrite;
      LogLine("the download phase cannot go on: " + phase->LastingFailure());
    } else {
      const std::string lastFailure = phase->LastFailure();
      LogLine("the download phase gave up after " + FormatSeconds(::GetTickCount() - started) + " (/TIMEOUT=" +
              std::to_string(switches.timeoutSeconds) + ")" +
              (lastFailure.empty() ? std::string() : "; last failure: " + lastFailure));
    }
    if (StopDownloadThreads(*phase)) {
      // A worker ended by force may hold a lock of the heap or the transfer library: end now,
      // before anything else could need it.
      EndInstallerRun(code, RunKind::Silent);
      ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    }
    return code;
  }
  LogLine("download phase done in " + FormatSeconds(::GetTickCount() - started) + ", " +
          std::to_string(phase->jobsDone.load()) + " files fetched");

  const int failures = MoveFilesIntoPlace(context);
  FinishChoices choices;
  choices.perMachine = perMachine;
  choices.desktopShortcut = !switches.noShortcuts;
  choices.quickLaunchShortcut = !switches.noShortcuts;
  choices.allUsersShortcuts = perMachine != 0;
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
