#include "system/running_instances.h"

#include <vector>

#include "framework/handle.h"
#include "system/previous_edition_rules.h"
#include "system/uninstall_entry.h"

namespace {

constexpr DWORD kAfterUninstallerMs = 500;
constexpr int kTextBufferSize = 260;
constexpr DWORD kQueryInformation = 0x0400;

PreviousEditionWaits waits;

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

BOOL CALLBACK WaitForOldSetupWindow(HWND window, LPARAM) {
  const std::string title = WindowTitle(window);
  if (title.empty() || !IsOldSetupWizardTitle(title)) return TRUE;
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return TRUE;
  UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (process) ::WaitForSingleObject(process.get(), waits.setupWizard);
  return TRUE;
}

void TerminateProduct(DWORD processId) {
  UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE, TRUE, processId));
  if (process) ::TerminateProcess(process.get(), 0);
}

BOOL CALLBACK CloseProductWindow(HWND window, LPARAM parameter) {
  const auto* installDir = reinterpret_cast<const std::string*>(parameter);
  if (!installDir) return TRUE;
  const std::string fullName = ReadCapitalText(*installDir, "FullName", "Kaskel");
  const std::string title = WindowTitle(window);
  if (!IsProductWindow(title, WindowClass(window), fullName)) return TRUE;

  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  // The installer's own dialog has the system dialog class too: a FullName that its caption
  // happens to contain must not make the installer ask, and then terminate, itself.
  if (processId == ::GetCurrentProcessId()) return TRUE;
  const UINT exitRequest = ::RegisterWindowMessageA(("exit " + title).c_str());
  DWORD_PTR answer = 0;
  // A copy that hangs is treated like one that gives the wrong answer.
  const bool answered =
      ::SendMessageTimeoutA(window, exitRequest, 0, 0, SMTO_NORMAL, waits.exitAnswer, &answer) != 0;
  const int agreed = static_cast<int>(::GetPrivateProfileIntA("Soft", "UpdateExitReturn", 1234,
                                                               (*installDir + "\\capital.ini").c_str()));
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
  TerminateProduct(processId);
  ::Sleep(waits.settle);
  return TRUE;
}

}  // namespace

void SetPreviousEditionWaits(const PreviousEditionWaits& newWaits) { waits = newWaits; }

void RemovePreviousInstallation(int32_t perMachine) {
  const std::string command = ReadOldUninstallString(perMachine);
  if (command.empty()) return;
  UninstallCommand split = SplitUninstallCommand(command);
  std::vector<char> arguments(split.arguments.begin(), split.arguments.end());
  arguments.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (::CreateProcessA(split.application.c_str(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started)) {
    UniqueKernelHandle thread(started.hThread);
    UniqueKernelHandle process(started.hProcess);
    ::WaitForSingleObject(thread.get(), waits.uninstaller);
    ::WaitForSingleObject(process.get(), waits.uninstaller);
  }
  ::Sleep(kAfterUninstallerMs);
  ::EnumWindows(&WaitForOldSetupWindow, 0);
}

BOOL CloseRunningInstances(const std::string& installDir) {
  return ::EnumWindows(&CloseProductWindow, reinterpret_cast<LPARAM>(&installDir));
}
