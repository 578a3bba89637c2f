// The application object and the framework message box.
//
// Exactly one CWinAppEx-derived object exists, as a global. RunApplication (called from WinMain)
// runs its InitInstance; when that returns false the program goes straight to ExitInstance,
// otherwise a message loop runs first.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinAppEx {
 public:
  CWinAppEx();
  virtual ~CWinAppEx();
  CWinAppEx(const CWinAppEx&) = delete;
  CWinAppEx& operator=(const CWinAppEx&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  // The program has no ActiveX controls to host; the call is kept so the start-up reads like
  // any dialog application's and a later control needs no framework change.
  void EnableControlContainer() { controlContainerEnabled_ = true; }
  // Where per-user profile settings would live; the installer keeps none.
  void SetRegistryKey(const char* key) { registryKey_ = key; }

  // The caption of framework message boxes: the executable's base name.
  const std::string& appName() const { return appName_; }

  CWnd* mainWindow = nullptr;

 private:
  friend int RunApplication(HINSTANCE instance);
  int Run();

  std::string appName_;
  std::string registryKey_;
  bool controlContainerEnabled_ = false;
  int exitCode_ = 0;
};

CWinAppEx* AfxGetApp();
HINSTANCE AppInstance();

// The program's entry, called by WinMain.
int RunApplication(HINSTANCE instance);

// A message box owned by the active window, captioned with the application name. An OK box that
// names no icon gets the exclamation icon.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);
