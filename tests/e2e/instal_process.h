// One running Instal.exe under test. The destructor ends it if the test did not.
#pragma once

#include <windows.h>

#include <string>

class InstalProcess {
 public:
  InstalProcess() : InstalProcess(ExecutablePath()) {}
  // A copy of the installer elsewhere, such as in the Downloads folder.
  explicit InstalProcess(const std::string& program) : InstalProcess(program, std::string()) {}
  // Started with a command line: the arguments follow the quoted program path.
  InstalProcess(const std::string& program, const std::string& arguments);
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

 private:
  PROCESS_INFORMATION process_{};
};
