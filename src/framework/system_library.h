// Loading libraries only from the system folder.
//
// An elevated program must never run code from a library that someone placed beside it (people
// start installers from their Downloads folder, where a web page can drop a "version.dll"). The
// loader searches a program's own folder first for every library that is not one of Windows'
// known DLLs, and it resolves a program's import table before any of the program's code runs.
// So the rule has two halves:
//
// - The import table names Windows 7's known DLLs only (kernel32, user32, gdi32, advapi32,
//   shell32, ole32, oleaut32, ws2_32, msvcrt, shlwapi, comdlg32, imm32...). Never link any other
//   system library (-lwininet, -liphlpapi, -lcomctl32, -lbcrypt, -lcrypt32, -lgdiplus...); the
//   import-table test (tests/e2e/check_imports.sh) fails when one appears.
// - RestrictLibrarySearch() is the first thing the program does. Every other library is loaded
//   after it, through LoadSystemLibrary, SystemFunction or a table of SystemFunctions (see
//   fetch/wininet_api.h). A library added later follows the same pattern: a table like
//   WinInetApi for a library of many calls, SystemFunction for a single call.
#pragma once

#include <windows.h>

#include <string>

// Limits every later library search of the process, including the loads that system libraries
// make on our behalf, to the system folder, and drops the current folder from the search. Call it
// first, before anything loads a library by name; any thread may call it, and calling it again
// does nothing more.
void RestrictLibrarySearch();

// The system folder as GetSystemDirectory names it (System32, which 64-bit Windows redirects to
// SysWOW64 for this 32-bit program), without a trailing backslash; "" when the system does not say.
std::string SystemFolder();

// The system folder's library `name` ("wininet.dll"), loaded for the rest of the process, or null.
// A name that the program's manifest redirects (the common controls 6.0) still gets the
// side-by-side copy, except on a Windows 7 without update KB2533623, where only a full path can
// name the system folder.
HMODULE LoadSystemLibrary(const char* name);

// The export `name` of a system library (a name for LoadSystemLibrary, or a module it loaded),
// typed as the SDK declares it (`SystemFunction<decltype(&::GetAdaptersInfo)>("iphlpapi.dll",
// "GetAdaptersInfo")`), or null when the library or the export is missing.
template <typename Function>
Function SystemFunction(HMODULE library, const char* name) {
  const FARPROC address = library ? ::GetProcAddress(library, name) : nullptr;
  // Through void(*)() so that the compiler accepts the change of signature: GetProcAddress's
  // answer has the export's own signature, which the caller names.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

template <typename Function>
Function SystemFunction(const char* library, const char* name) {
  return SystemFunction<Function>(LoadSystemLibrary(library), name);
}
