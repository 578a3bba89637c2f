/*
 * Builds a primary token from the desktop shell window's process, converts the ANSI program,
 * folder and command line to UTF-16, and creates the process with that token through
 * CreateProcessWithTokenW; any failure on the way to the token yields false with nothing started.
 */
#include "system/shell_rights.h"

#include <vector>

#include "framework/handle.h"
#include "system/desktop_shell.h"

namespace {

std::wstring Widen(const std::string& text) {
  // A zero-length input makes MultiByteToWideChar fail, so empty text returns at once.
  if (text.empty()) return std::wstring();
  // The first call only measures: with no output buffer it returns the count of UTF-16 units,
  // which sizes the string the second call fills.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// A primary token made from the shell window's process token, or none.
UniqueKernelHandle DesktopShellToken() {
  const HWND shell = DesktopShellWindow();
  if (!shell) return UniqueKernelHandle();
  DWORD processId = 0;
  ::GetWindowThreadProcessId(shell, &processId);
  if (processId == 0) return UniqueKernelHandle();
  const UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!process) return UniqueKernelHandle();
  HANDLE raw = nullptr;
  // Only TOKEN_DUPLICATE is asked for on the shell's token, as duplicating it is all this process
  // does with it.
  if (!::OpenProcessToken(process.get(), TOKEN_DUPLICATE, &raw)) return UniqueKernelHandle();
  const UniqueKernelHandle token(raw);
  HANDLE duplicate = nullptr;
  const DWORD access = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                       TOKEN_ADJUST_SESSIONID;
  // TokenPrimary makes the copy usable for creating a process; the original handle closes when
  // `token` leaves scope.
  if (!::DuplicateTokenEx(token.get(), access, nullptr, SecurityImpersonation, TokenPrimary, &duplicate))
    return UniqueKernelHandle();
  return UniqueKernelHandle(duplicate);
}

}  // namespace

bool StartWithShellRights(const std::string& program, const std::string& commandLine, const std::string& folder,
                          WORD showCommand, PROCESS_INFORMATION* started) {
  const UniqueKernelHandle token = DesktopShellToken();
  if (!token) return false;
  const std::wstring wideProgram = Widen(program);
  const std::wstring wideFolder = Widen(folder);
  const std::wstring wideLine = Widen(commandLine);
  // CreateProcessWithTokenW may write into its command-line buffer, so it gets a terminated,
  // writable copy.
  std::vector<wchar_t> writableLine(wideLine.begin(), wideLine.end());
  writableLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showCommand;
  // CreateProcessWithTokenW needs only the impersonation right that administrators hold, where
  // CreateProcessAsUser would need the right to assign a primary token, which they lack.
  return ::CreateProcessWithTokenW(token.get(), 0, wideProgram.c_str(), writableLine.data(), 0, nullptr,
                                   wideFolder.empty() ? nullptr : wideFolder.c_str(), &startup,
                                   started) != FALSE;
}
