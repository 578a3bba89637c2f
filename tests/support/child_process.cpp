/*
 * Starts programs for tests and owns their process handles, ending them on destruction, and also
 * ends processes the test did not start, by id or by program file name. A ChildProcess whose start
 * failed holds no handle and id 0, so running() and WaitForExit() return false and ExitCode()
 * gives STILL_ACTIVE. Every ending terminates with exit code 1 and then waits up to ten seconds.
 */
#include "support/child_process.h"

#include <tlhelp32.h>

#include <vector>

#include "support/ui_test_support.h"

namespace {

constexpr DWORD kEndTimeoutMs = 10000;

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::string& arguments, bool hidden) {
  // The program path is quoted so that a path with spaces stays one argument; e.g. C:\a b\x.exe
  // with "-q" gives "C:\a b\x.exe" -q.
  std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  // CreateProcessA may write into its command-line buffer, so it gets a writable, null-terminated
  // copy rather than the string's own data.
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION started{};
  // On failure nothing is stored, so started() stays false.
  if (!::CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
    return;
  ::CloseHandle(started.hThread);
  process_.reset(started.hProcess);
  id_ = started.dwProcessId;
}

ChildProcess::~ChildProcess() { End(); }

// A zero-time wait only polls: WAIT_TIMEOUT means the process handle is not yet signalled, i.e.
// the process still runs.
bool ChildProcess::running() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool ChildProcess::WaitForExit(DWORD timeoutMs) const {
  return process_ && ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_) ::GetExitCodeProcess(process_.get(), &code);
  return code;
}

HWND ChildProcess::WaitForWindow(const char* className, const char* title, DWORD timeoutMs) const {
  HWND window = nullptr;
  // WaitUntil keeps calling the lambda, which stores each search result in `window`, so on
  // time-out this returns null.
  WaitUntil([&] { return (window = FindProcessWindow(id_, className, title)) != nullptr; }, timeoutMs);
  return window;
}

// Runs from the destructor too; a process that already ended is not terminated again, only waited
// for.
void ChildProcess::End() {
  if (running()) ::TerminateProcess(process_.get(), 1);
  WaitForExit(kEndTimeoutMs);
}

bool ProcessRunning(DWORD processId) {
  // SYNCHRONIZE is all the zero-time wait needs; a failed open counts as not running.
  UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
  return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void EndProcess(DWORD processId) {
  UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process) return;
  ::TerminateProcess(process.get(), 1);
  ::WaitForSingleObject(process.get(), kEndTimeoutMs);
}

void EndProcessesNamed(const char* exeName) {
  // The snapshot reports failure as INVALID_HANDLE_VALUE, as CreateFile does.
  UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32 entry = {};
  // Process32First requires dwSize to be set before the first call.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry)) {
    // Matching ignores case; each match is ended in turn, and each may wait up to ten seconds.
    if (::lstrcmpiA(entry.szExeFile, exeName) == 0) EndProcess(entry.th32ProcessID);
  }
}
