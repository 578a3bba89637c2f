/*
 * Keeps the one application object and the instance handle in file-scope globals. The CWinAppEx
 * constructor registers the object, and RunApplication records the instance and names the
 * application after the executable. It then runs InitInstance and the message loop, and the base
 * ExitInstance returns the code the loop took from WM_QUIT.
 */
#include "framework/app.h"

#include "framework/wnd.h"

namespace {

CWinAppEx* theApplication = nullptr;
HINSTANCE theInstance = nullptr;

std::string ModuleBaseName(HINSTANCE instance) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(instance, path, MAX_PATH);
  // Multi-byte aware: a GBK trail byte may equal '\\'.
  const char* last = path;
  for (const char* p = path; *p; p = ::CharNextA(p))
    if (*p == '\\' || *p == '/') last = p + 1;
  std::string name = last;
  // Only the last dot is cut, so "setup.v2.exe" gives "setup.v2".
  std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

CWinAppEx::CWinAppEx() { theApplication = this; }

CWinAppEx::~CWinAppEx() {
  // The global is cleared only while it still names this object, so another object's registration
  // stays.
  if (theApplication == this) theApplication = nullptr;
}

BOOL CWinAppEx::InitInstance() { return TRUE; }

int CWinAppEx::ExitInstance() { return exitCode_; }

int CWinAppEx::Run() {
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  // The loop ends on WM_QUIT, for which GetMessage returns 0 and whose wParam carries the exit
  // code.
  exitCode_ = static_cast<int>(message.wParam);
  return ExitInstance();
}

CWinAppEx* AfxGetApp() { return theApplication; }

// Before RunApplication runs, the executable's own module handle stands in.
HINSTANCE AppInstance() { return theInstance ? theInstance : ::GetModuleHandleA(nullptr); }

int RunApplication(HINSTANCE instance) {
  theInstance = instance;
  CWinAppEx* app = theApplication;
  if (!app) return 1;
  app->appName_ = ModuleBaseName(instance);
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

int AfxMessageBox(const char* text, UINT type, UINT) {
  if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  std::string caption = theApplication ? theApplication->appName() : ModuleBaseName(AppInstance());
  HWND owner = ::GetActiveWindow();
  return ::MessageBoxA(owner, text, caption.c_str(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  char text[512] = {};
  ::LoadStringA(AppInstance(), stringId, text, sizeof text);
  return AfxMessageBox(text, type, helpId);
}
