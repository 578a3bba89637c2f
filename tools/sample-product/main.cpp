// main.exe of the sample product: a stand-in for the real program that the installer installs,
// starts and asks to exit. Its window has the product's class and carries capital.ini's
// [Soft] FullName in its title; it answers the registered message "exit " + its title with
// [Soft] UpdateExitReturn and then ends.
#include <windows.h>

#include <cstdio>

namespace {

constexpr char kWindowClass[] = "DravoMainWindowClass";

// capital.ini beside the program. Plain buffers keep the program small (no C++ library).
void IniPath(char (&path)[MAX_PATH]) {
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // CharNextA steps over double-byte characters, whose second byte may be a backslash byte.
  char* cut = path;
  for (char* p = path; *p; p = ::CharNextA(p)) {
    if (*p == '\\') cut = p + 1;
  }
  std::snprintf(cut, static_cast<size_t>(path + MAX_PATH - cut), "capital.ini");
}

UINT exitMessage = 0;
int exitAnswer = 1234;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (exitMessage != 0 && message == exitMessage) {
    ::PostQuitMessage(0);
    return exitAnswer;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  char ini[MAX_PATH] = {};
  IniPath(ini);
  char fullName[260] = {};
  ::GetPrivateProfileStringA("Soft", "FullName", "Kaskel", fullName, sizeof fullName, ini);
  exitAnswer = static_cast<int>(::GetPrivateProfileIntA("Soft", "UpdateExitReturn", 1234, ini));
  char title[300];
  std::snprintf(title, sizeof title, "%s 行情", fullName);
  char exitName[310];
  std::snprintf(exitName, sizeof exitName, "exit %s", title);
  exitMessage = ::RegisterWindowMessageA(exitName);

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowA(kWindowClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                                200, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ::ShowWindow(window, show);
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
