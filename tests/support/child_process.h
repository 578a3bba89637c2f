// Programs a Windows test starts and owns, and the ending of programs it did not start.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handle.h"

// One started program; the destructor ends it (and waits for it) if it still runs.
class ChildProcess {
 public:
  // `arguments` follow the quoted program path on the command line. A hidden program keeps its
  // first window hidden (SW_HIDE as its show command), out of the way of activation.
  ChildProcess(const std::string& program, const std::string& arguments, bool hidden = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  bool running() const;
  bool WaitForExit(DWORD timeoutMs) const;
  // The exit code once it ended; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  // The first top-level window of the process with that class and (when given) that title;
  // null on time-out.
  HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs) const;
  void End();

 private:
  UniqueKernelHandle process_;
  DWORD id_ = 0;
};

// Whether a process of that id runs now. An ended process whose id nobody holds any longer
// cannot be opened, which counts as not running.
bool ProcessRunning(DWORD processId);
// Terminates a process the test did not start itself (one that a started program started) and
// waits for it.
void EndProcess(DWORD processId);
// Ends every running process whose program file has that name (any case) and waits for each.
void EndProcessesNamed(const char* exeName);
