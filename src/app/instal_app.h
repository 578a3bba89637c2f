// CInstalApp: starts the platform services, runs the main window, and shuts them down.
#pragma once

#include <windows.h>

#include "app/silent_install.h"
#include "controls/gdiplus_api.h"
#include "framework/app.h"

class CInstalApp : public CWinAppEx {
 public:
  CInstalApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  Gdiplus::GdiplusStartupInput gdiplusInput_;  // version 1, no debug callback, nothing suppressed
  ULONG_PTR gdiplusToken_ = 0;
  bool winsockStarted_ = false;
  int exitCode_ = 0;          // what the command line's run ended with (install_switches.h)
  RunKind runKind_ = RunKind::Usage;
};
