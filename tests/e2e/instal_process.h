// One running Instal.exe under test. The destructor ends it if the test did not.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handle.h"

class InstalProcess {
 public:
  InstalProcess() : InstalProcess(ExecutablePath()) {}
  // A copy of the installer elsewhere, such as in the Downloads folder.
  explicit InstalProcess(const std::string& program) : InstalProcess(program, std::string()) {}
  // Started with a command line: the arguments follow the quoted program path.
  InstalProcess(const std::string& program, const std::string& arguments);
  // Started as a child of `parent` (opened with PROCESS_CREATE_PROCESS), as if that program had
  // started it: a run from Explorer, which has no console for the installer to write to.
  InstalProcess(const std::string& program, const std::string& arguments, HANDLE parent);
  ~InstalProcess();
  InstalProcess(const InstalProcess&) = delete;
  InstalProcess& operator=(const InstalProcess&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  DWORD id() const { return process_.dwProcessId; }
  bool running() const;
  // Waits for the process to end; false on time-out.
  bool WaitForExit(DWORD timeoutMs) const;
  // Ends the process at once, as a crash or the task manager would; true once it has ended.
  bool Kill();
  // The exit code once the process has ended, STILL_ACTIVE before.
  DWORD ExitCode() const;
  // How many top-level windows (hidden ones too) the process has now.
  int WindowCount() const;
  // Waits for the visible main window; null on time-out.
  HWND WaitForMainWindow(DWORD timeoutMs) const;
  // A message box of this process showing text, or null.
  HWND FindMessageBox(const std::string& text) const;

  static std::string ExecutablePath();
  // The desktop shell's process opened to start programs as its children; null when none runs.
  static UniqueKernelHandle OpenShellForChildren();

 private:
  PROCESS_INFORMATION process_{};
};
