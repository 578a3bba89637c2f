// winsock2.h must come before windows.h, which would otherwise bring in the old winsock.h.
#include <winsock2.h>

#include "app/instal_app.h"

#include <commctrl.h>

#include "app/instal_dlg.h"
#include "log/install_log.h"
#include "framework/system_library.h"
#include "resources/resource.h"

namespace {

constexpr char kProfileKey[] = "应用程序向导生成的本地应用程序";

}  // namespace

CInstalApp::CInstalApp() = default;

BOOL CInstalApp::InitInstance() {
  // The manifest asks for the common controls 6.0; the side-by-side copy is loaded by name from
  // the system, not through the import table.
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  if (const auto initialise = SystemFunction<decltype(&::InitCommonControlsEx)>("comctl32.dll", "InitCommonControlsEx"))
    initialise(&controls);

  CWinAppEx::InitInstance();

  const InstallSwitches switches = BeginInstallerRun();
  if (switches.usage || !switches.error.empty()) {
    exitCode_ = AnswerUsageRequest(switches);
    return FALSE;
  }
  runKind_ = switches.silent ? RunKind::Silent : RunKind::Window;

  WSADATA winsock;
  if (::WSAStartup(MAKEWORD(1, 1), &winsock) != 0) {
    LogLine("Windows sockets could not be started");
    // Nothing a silent install does needs them; it shows no message box.
    if (!switches.silent) {
      AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
  } else {
    winsockStarted_ = true;
  }

  EnableControlContainer();
  SetRegistryKey(kProfileKey);

  // Without GDI+ the window has no activity mark; everything else works.
  if (GdiPlus().complete()) GdiPlus().GdiplusStartup(&gdiplusToken_, &gdiplusInput_, nullptr);

  if (switches.silent) {
    exitCode_ = RunSilentInstall(switches);
    return FALSE;
  }
  {
    CInstalDlg dialog;
    dialog.commandLineFolder = switches.folder;
    dialog.commandLineNoShortcuts = switches.noShortcuts;
    mainWindow = &dialog;
    dialog.DoModal();
    mainWindow = nullptr;
  }
  return FALSE;
}

int CInstalApp::ExitInstance() {
  EndInstallerRun(exitCode_, runKind_);
  if (gdiplusToken_) {
    GdiPlus().GdiplusShutdown(gdiplusToken_);
    gdiplusToken_ = 0;
  }
  if (winsockStarted_) {
    ::WSACleanup();
    winsockStarted_ = false;
  }
  const int frameworkCode = CWinAppEx::ExitInstance();
  return exitCode_ != kExitInstalled ? exitCode_ : frameworkCode;
}
