// main.exe of the sample product: a stand-in for the real program that the installer installs,
// starts and asks to exit. Its window has the product's class and carries capital.ini's
// [Soft] FullName in its title; it answers the registered message "exit " + its title with
// [Soft] UpdateExitReturn and then ends, with exit code 2 so that a test can tell a copy that
// left on request from one that was terminated.
//
// Tests of the installer's handling of running copies start it with one of these switches:
//   /answer-zero       answer the exit request with 0 and keep running
//   /never-answer      block inside the exit request for a long time, then answer 0
//   /foreign-class     use a window class that is not the product's
//   /dialog            show, instead of the product's window, a system dialog titled
//                      "<FullName> 属性" that answers the exit request with 0, as another
//                      program's properties dialog would; with a marker, being asked adds the
//                      line "asked=1" to it
//   /marker <file>     write <file> once the window is up (also when the environment variable
//                      BRENLO_SAMPLE_MARKER names a file, or else the value "Marker" of
//                      HKEY_CURRENT_USER\Software\Brenlo sample does: a copy the installer has
//                      the desktop shell start gets the shell's environment, not the test's)
// The marker holds "pid=", "cwd=" and "args=" lines; the file is written under a temporary name
// and renamed, so whoever sees it sees it whole.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kWindowClass[] = "DravoMainWindowClass";
constexpr char kForeignWindowClass[] = "DravoQuoteBoardClass";
constexpr char kMarkerVariable[] = "BRENLO_SAMPLE_MARKER";
constexpr char kMarkerKey[] = "Software\\Brenlo sample";
constexpr char kMarkerValue[] = "Marker";
// Long enough for any test's bound on an unanswered request, short enough that a forgotten copy
// does not live on for ever.
constexpr DWORD kNeverAnswerMs = 15 * 60 * 1000;
constexpr int kExitCodeOnRequest = 2;

enum class ExitAnswer { Agreed, Zero, Never };

struct Options {
  ExitAnswer answer = ExitAnswer::Agreed;
  bool foreignClass = false;
  bool dialog = false;
  std::string marker;
};

Options ParseOptions() {
  Options options;
  for (int i = 1; i < __argc; ++i) {
    const char* arg = __argv[i];
    if (std::strcmp(arg, "/answer-zero") == 0) {
      options.answer = ExitAnswer::Zero;
    } else if (std::strcmp(arg, "/never-answer") == 0) {
      options.answer = ExitAnswer::Never;
    } else if (std::strcmp(arg, "/foreign-class") == 0) {
      options.foreignClass = true;
    } else if (std::strcmp(arg, "/dialog") == 0) {
      options.dialog = true;
    } else if (std::strcmp(arg, "/marker") == 0 && i + 1 < __argc) {
      options.marker = __argv[++i];
    }
  }
  if (options.marker.empty()) {
    char value[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA(kMarkerVariable, value, sizeof value);
    if (length > 0 && length < sizeof value) options.marker = value;
  }
  if (options.marker.empty()) {
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1;
    if (::RegGetValueA(HKEY_CURRENT_USER, kMarkerKey, kMarkerValue, RRF_RT_REG_SZ, nullptr, value, &size) ==
        ERROR_SUCCESS)
      options.marker = value;
  }
  return options;
}

// capital.ini beside the program.
std::string IniPath() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // CharNextA steps over double-byte characters, whose second byte may be a backslash byte.
  char* cut = path;
  for (char* p = path; *p; p = ::CharNextA(p)) {
    if (*p == '\\') cut = p + 1;
  }
  *cut = '\0';
  return std::string(path) + "capital.ini";
}

void WriteMarker(const std::string& marker, const char* extraLines = "") {
  char folder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof folder, folder);
  const std::string text = "pid=" + std::to_string(::GetCurrentProcessId()) + "\r\ncwd=" + folder +
                           "\r\nargs=" + ::GetCommandLineA() + "\r\n" + extraLines;
  const std::string partial = marker + ".partial";
  HANDLE file = ::CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
  if (wrote && written == text.size()) {
    ::MoveFileExA(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else {
    ::DeleteFileA(partial.c_str());
  }
}

UINT exitMessage = 0;
int exitAnswer = 1234;
ExitAnswer answerMode = ExitAnswer::Agreed;
std::string markerPath;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (exitMessage != 0 && message == exitMessage) {
    if (!markerPath.empty()) WriteMarker(markerPath, "asked=1\r\n");
    ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (message == WM_CLOSE) {
    ::DestroyWindow(dialog);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return TRUE;
  }
  return FALSE;
}

// Until the quit message; returns its code. A dialog gets its keyboard handling.
int RunMessageLoop(HWND dialog) {
  MSG message{};
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (dialog && ::IsDialogMessageA(dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

// A modeless dialog of the system's dialog class ("#32770") from a template without controls.
HWND CreatePropertiesDialog(HINSTANCE instance, const char* title) {
  struct alignas(4) {
    DLGTEMPLATE header;
    WORD menu, windowClass, caption;  // none, the system's, none (set below in GBK)
  } dialogTemplate{};
  dialogTemplate.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialogTemplate.header.cx = 200;
  dialogTemplate.header.cy = 100;
  HWND dialog = ::CreateDialogIndirectParamA(instance, &dialogTemplate.header, nullptr, DialogProc, 0);
  if (dialog) ::SetWindowTextA(dialog, title);
  return dialog;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (exitMessage != 0 && message == exitMessage) {
    switch (answerMode) {
      case ExitAnswer::Agreed:
        ::PostQuitMessage(kExitCodeOnRequest);
        return exitAnswer;
      case ExitAnswer::Zero:
        return 0;
      case ExitAnswer::Never:
        ::Sleep(kNeverAnswerMs);
        return 0;
    }
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const Options options = ParseOptions();
  answerMode = options.answer;
  const std::string ini = IniPath();
  char fullName[260] = {};
  ::GetPrivateProfileStringA("Soft", "FullName", "Kaskel", fullName, sizeof fullName, ini.c_str());
  exitAnswer = static_cast<int>(::GetPrivateProfileIntA("Soft", "UpdateExitReturn", 1234, ini.c_str()));
  char title[300];
  std::snprintf(title, sizeof title, options.dialog ? "%s 属性" : "%s 行情", fullName);
  char exitName[310];
  std::snprintf(exitName, sizeof exitName, "exit %s", title);
  exitMessage = ::RegisterWindowMessageA(exitName);

  markerPath = options.marker;
  if (options.dialog) {
    HWND dialog = CreatePropertiesDialog(instance, title);
    if (!dialog) return 1;
    ::ShowWindow(dialog, show);
    if (!options.marker.empty()) WriteMarker(options.marker);
    return RunMessageLoop(dialog);
  }

  const char* className = options.foreignClass ? kForeignWindowClass : kWindowClass;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className;
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 200,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ::ShowWindow(window, show);
  if (!options.marker.empty()) WriteMarker(options.marker);
  return RunMessageLoop(nullptr);
}
