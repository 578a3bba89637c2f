/*
 * Tries the desktop shell's own launch first, then a process made with a copy of the shell's
 * token; when both fail it logs and never starts the program directly.
 */
#include "system/product_launch.h"

#include "log/install_log.h"
#include "system/desktop_shell.h"
#include "system/shell_rights.h"

bool ShellLaunchAvailable() { return DesktopShellAvailable(); }

LaunchRoute LaunchProduct(const std::string& program, const std::string& folder, const std::string& parameters) {
  if (ExecuteThroughDesktopShell(program, folder, parameters, "open")) return LaunchRoute::kShell;
  // The program is quoted so a path with blanks stays one word; empty parameters add no trailing
  // blank.
  const std::string commandLine = "\"" + program + "\"" + (parameters.empty() ? "" : " " + parameters);
  PROCESS_INFORMATION started{};
  if (StartWithShellRights(program, commandLine, folder, SW_SHOW, &started)) {
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return LaunchRoute::kShellRights;
  }
  LogLine("the product was not started: the desktop shell could start it neither itself nor with its rights");
  return LaunchRoute::kFailed;
}
