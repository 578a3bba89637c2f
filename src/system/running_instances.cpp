#include "system/running_instances.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/handle.h"
#include "framework/system_library.h"
#include "log/install_log.h"
#include "system/previous_edition_rules.h"
#include "system/shell_rights.h"
#include "system/uninstall_entry.h"

namespace {

constexpr DWORD kAfterUninstallerMs = 500;
constexpr int kTextBufferSize = 260;
constexpr DWORD kQueryInformation = 0x0400;

PreviousEditionWaits waits;

// What is left of `bound` before the deadline.
DWORD Bounded(DWORD bound, ULONGLONG deadlineTick) {
  const ULONGLONG now = ::GetTickCount64();
  if (now >= deadlineTick) return 0;
  return deadlineTick - now < bound ? static_cast<DWORD>(deadlineTick - now) : bound;
}

std::string WindowTitle(HWND window) {
  char title[kTextBufferSize] = {};
  ::GetWindowTextA(window, title, sizeof title);
  return title;
}

std::string WindowClass(HWND window) {
  char name[kTextBufferSize] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

std::string ReadCapitalText(const std::string& installDir, const char* key, const char* fallback) {
  char value[kTextBufferSize] = {};
  ::GetPrivateProfileStringA("Soft", key, fallback, value, sizeof value, (installDir + "\\capital.ini").c_str());
  return value;
}

BOOL CALLBACK WaitForOldSetupWindow(HWND window, LPARAM parameter) {
  const auto* deadlineTick = reinterpret_cast<const ULONGLONG*>(parameter);
  const std::string title = WindowTitle(window);
  if (title.empty() || !IsOldSetupWizardTitle(title)) return TRUE;
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return TRUE;
  UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process) return TRUE;
  LogLine("waiting for the older edition's setup window \"" + title + "\" (process " + std::to_string(processId) +
          ")");
  const bool ended = ::WaitForSingleObject(process.get(), Bounded(waits.setupWizard, *deadlineTick)) == WAIT_OBJECT_0;
  LogLine(ended ? "the older edition's setup window went" : "the older edition's setup window is still open; going on");
  return TRUE;
}

// The full path of the process's program, or "" when it cannot be read.
std::string ImagePath(HANDLE process) {
  char path[MAX_PATH] = {};
  DWORD length = sizeof path;
  if (!::QueryFullProcessImageNameA(process, 0, path, &length)) return std::string();
  return std::string(path, length);
}

// The process that owns the window, opened for termination and for reading its program's path.
// Held from before the exit request on, the handle keeps the process id from passing to another
// process meanwhile; the id is read again once the handle is held, so that a window whose owner
// ended just before the opening cannot lend its stale id to a newcomer.
UniqueKernelHandle OpenWindowOwner(HWND window, DWORD processId) {
  UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  DWORD owner = 0;
  if (process && (::GetWindowThreadProcessId(window, &owner) == 0 || owner != processId)) process.reset();
  return process;
}

BOOL CALLBACK CloseProductWindow(HWND window, LPARAM parameter) {
  const auto* installDir = reinterpret_cast<const std::string*>(parameter);
  if (!installDir) return TRUE;
  const std::string fullName = ReadCapitalText(*installDir, "FullName", "Kaskel");
  const std::string title = WindowTitle(window);
  const std::string className = WindowClass(window);
  if (!IsProductWindow(title, className, fullName)) return TRUE;

  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  // The installer's own dialog has the system dialog class too: a FullName that its caption
  // happens to contain must not make the installer ask, and then terminate, itself.
  if (processId == ::GetCurrentProcessId()) return TRUE;
  UniqueKernelHandle owner = OpenWindowOwner(window, processId);
  const UINT exitRequest = ::RegisterWindowMessageA(("exit " + title).c_str());
  DWORD_PTR answer = 0;
  // A copy that hangs is treated like one that gives the wrong answer.
  const bool answered =
      ::SendMessageTimeoutA(window, exitRequest, 0, 0, SMTO_NORMAL, waits.exitAnswer, &answer) != 0;
  const int agreed = static_cast<int>(::GetPrivateProfileIntA("Soft", "UpdateExitReturn", 1234,
                                                               (*installDir + "\\capital.ini").c_str()));
  LogLine("asked the running copy \"" + title + "\" (process " + std::to_string(processId) + ") to exit: " +
          (!answered ? "no answer" : "answer " + std::to_string(static_cast<long long>(answer))));
  if (answered && static_cast<int>(answer) == agreed) {
    // Opened with query rights only, as the product expects of this exchange. Windows wants
    // SYNCHRONIZE for a wait, so there the wait fails at once and the settle pause is the time
    // the copy has to end.
    UniqueKernelHandle process(::OpenProcess(kQueryInformation, FALSE, processId));
    if (!process || ::WaitForSingleObject(process.get(), waits.exitedProduct) != WAIT_OBJECT_0) {
      ::Sleep(waits.settle);
    }
    return FALSE;
  }
  if (owner && MayTerminateUnansweredCopy(className, ImagePath(owner.get()), *installDir)) {
    const bool ended = ::TerminateProcess(owner.get(), 0) != FALSE;
    LogLine("the running copy (process " + std::to_string(processId) + ") " + (ended ? "was ended" : "could not be ended"));
    ::Sleep(waits.settle);
  } else {
    LogLine("the running copy (process " + std::to_string(processId) + ") is not the product's program; left alone");
  }
  return TRUE;
}

bool IsExistingFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A command read from the machine's registry may run as administrator, as only administrators can
// write it there; one read from the user's own registry, which any of the user's programs can
// write, runs with the desktop shell's rights or not at all.
bool StartOlderUninstaller(const std::string& command, bool machineCommand, WORD show, PROCESS_INFORMATION* started) {
  UninstallLaunch launch = PlanUninstallLaunch(command, SystemFolder());
  if (launch.refusal.empty() && !IsExistingFile(launch.program)) launch.refusal = "no such program";
  if (!launch.refusal.empty()) {
    LogLine("Older edition's uninstaller not started (" + launch.refusal + "): " + command);
    return false;
  }
  if (!machineCommand) {
    if (StartWithShellRights(launch.program, launch.commandLine, launch.folder, show, started)) return true;
    LogLine("Older edition's uninstaller not started (the user's command, and no desktop shell to start it): " +
            command);
    return false;
  }
  std::vector<char> commandLine(launch.commandLine.begin(), launch.commandLine.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  if (::CreateProcessA(launch.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       launch.folder.c_str(), &startup, started))
    return true;
  LogLine("Older edition's uninstaller could not be started (error " + std::to_string(::GetLastError()) +
          "): " + command);
  return false;
}

}  // namespace

void SetPreviousEditionWaits(const PreviousEditionWaits& newWaits) { waits = newWaits; }

void RemovePreviousInstallation(int32_t perMachine, const UnattendedRemoval& how) {
  const std::string command = ReadOldUninstallString(perMachine);
  if (command.empty()) return;
  LogLine("older edition registered; running its uninstaller: " + command);
  PROCESS_INFORMATION started{};
  // Hidden in an unattended run, where nobody could answer it; its waits stay bounded either way.
  if (StartOlderUninstaller(command, perMachine != 0, how.hidden ? SW_HIDE : SW_SHOWNORMAL, &started)) {
    UniqueKernelHandle thread(started.hThread);
    UniqueKernelHandle process(started.hProcess);
    // One bound for both waits: a program whose first thread ends late gets only what is left of
    // it for the rest of the process.
    const ULONGLONG deadline = std::min<ULONGLONG>(::GetTickCount64() + waits.uninstaller, how.deadlineTick);
    ::WaitForSingleObject(thread.get(), Bounded(waits.uninstaller, deadline));
    DWORD exitCode = STILL_ACTIVE;
    if (::WaitForSingleObject(process.get(), Bounded(waits.uninstaller, deadline)) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process.get(), &exitCode)) {
      LogLine("the older edition's uninstaller ended with exit code " + std::to_string(exitCode));
    } else {
      LogLine("the older edition's uninstaller is still running; going on");
    }
  }
  ::Sleep(Bounded(kAfterUninstallerMs, how.deadlineTick));
  ULONGLONG deadlineTick = how.deadlineTick;
  ::EnumWindows(&WaitForOldSetupWindow, reinterpret_cast<LPARAM>(&deadlineTick));
}

BOOL CloseRunningInstances(const std::string& installDir) {
  return ::EnumWindows(&CloseProductWindow, reinterpret_cast<LPARAM>(&installDir));
}
