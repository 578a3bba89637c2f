/*
 * Reaches Explorer's own automation objects, so that a file is opened or a verb applied by the
 * desktop shell's process rather than by the caller. The chain runs ShellWindows, then the desktop
 * window's dispatch, its top-level browser, the active view, the view background's dispatch,
 * IShellFolderViewDual and Application, and ends at IShellDispatch2, whose ShellExecute runs in
 * Explorer. ExecuteThroughDesktopShell and DesktopShellWindow set up and tear down COM around
 * their work, while DesktopShellAvailable relies on the caller's. Taskbar verbs are asked for only
 * after a version check and a registry check.
 */
#include "system/desktop_shell.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "framework/com_ptr.h"
#include "framework/handle.h"
#include "framework/system_library.h"

namespace {

// A BSTR for the call's duration.
class ComText {
 public:
  // The first call measures the converted text and the second fills it from the ANSI code page. A
  // length of 0 still allocates an empty BSTR.
  explicit ComText(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    value_ = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (value_ && length > 0)
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), value_, length);
  }
  ComText(const ComText&) = delete;
  ComText& operator=(const ComText&) = delete;
  ~ComText() { ::SysFreeString(value_); }
  BSTR get() const { return value_; }

 private:
  BSTR value_ = nullptr;
};

// The VARIANT borrows the BSTR without copying it, so it must not be passed to VariantClear;
// ComText frees the string.
VARIANT TextVariant(const ComText& text) {
  VARIANT value;
  ::VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text.get();
  return value;
}

// The automation object of the desktop window that Explorer shows, and that window's handle.
ComPtr<IDispatch> FindDesktop(long* window) {
  ComPtr<IShellWindows> windows;
  // CLSCTX_LOCAL_SERVER: the ShellWindows object lives in another process, Explorer's.
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                reinterpret_cast<void**>(windows.put()))))
    return {};
  VARIANT desktop;
  ::VariantInit(&desktop);
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  VARIANT none;
  ::VariantInit(&none);
  ComPtr<IDispatch> desktopDispatch;
  // FindWindowSW answers S_FALSE, which is a success code, when no window matches, so only S_OK
  // counts.
  if (windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, window, SWFO_NEEDDISPATCH, desktopDispatch.put()) != S_OK)
    return {};
  return desktopDispatch;
}

// The browser of the desktop window.
ComPtr<IShellBrowser> DesktopShellBrowser() {
  long window = 0;
  ComPtr<IDispatch> desktopDispatch = FindDesktop(&window);
  if (!desktopDispatch) return {};
  ComPtr<IServiceProvider> services;
  if (FAILED(desktopDispatch->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.put()))))
    return {};
  ComPtr<IShellBrowser> browser;
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, reinterpret_cast<void**>(browser.put()))))
    return {};
  return browser;
}

// The automation object of the desktop window: the one shell object whose methods run in
// Explorer's own process.
ComPtr<IShellDispatch2> DesktopShellDispatch() {
  ComPtr<IShellBrowser> browser = DesktopShellBrowser();
  if (!browser) return {};
  ComPtr<IShellView> view;
  // A call that succeeds but yields a null view is treated as absent too.
  if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return {};
  ComPtr<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.put()))))
    return {};
  ComPtr<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, reinterpret_cast<void**>(folderView.put()))))
    return {};
  ComPtr<IDispatch> application;
  if (FAILED(folderView->get_Application(application.put())) || !application) return {};
  ComPtr<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell.put())))) return {};
  return shell;
}

}  // namespace

bool ExecuteThroughDesktopShell(const std::string& file, const std::string& folder, const std::string& parameters,
                         const char* verb) {
  // CoInitialize may answer S_FALSE when COM is already initialised, or RPC_E_CHANGED_MODE when
  // the thread uses another model. Only a success is balanced by CoUninitialize.
  const HRESULT apartment = ::CoInitialize(nullptr);
  bool started = false;
  {
    ComPtr<IShellDispatch2> shell = DesktopShellDispatch();
    if (shell) {
      const ComText path(file), arguments(parameters), directory(folder), operation(verb);
      VARIANT show;
      ::VariantInit(&show);
      show.vt = VT_I4;
      show.lVal = SW_SHOWNORMAL;
      started = SUCCEEDED(shell->ShellExecute(path.get(), TextVariant(arguments), TextVariant(directory),
                                              TextVariant(operation), show));
    }
  }
  if (SUCCEEDED(apartment)) ::CoUninitialize();
  return started;
}

namespace {

constexpr char kTaskbarPinHandler[] = "SOFTWARE\\Classes\\CLSID\\{90AA3A4E-1CBA-4233-B8BB-535773D48449}";

// Windows 7 (6.1) to 8.1 (6.3), told by the system itself (GetVersionEx answers what the
// program's manifest claims to know), with the shell's taskbar pin handler registered for the
// machine. Windows 10 keeps the handler but no longer lets programs use the verbs.
bool HasTaskbarVerbs() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = SystemFunction<GetVersion>("ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // RtlGetVersion returns 0 on success and, unlike GetVersionEx, is not capped by the manifest.
  if (!getVersion || getVersion(&version) != 0) return false;
  // Only 6.1 to 6.3 pass: 6.0 has a minor version below 1, and 10.0 has a major version other than
  // 6.
  if (version.dwMajorVersion != 6 || version.dwMinorVersion < 1) return false;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTaskbarPinHandler, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Opening the key is the whole test; the handle only closes it.
  const UniqueRegKey handler(key);
  return true;
}

}  // namespace

bool DesktopShellAvailable() { return static_cast<bool>(DesktopShellDispatch()); }

bool AskShellForTaskbarVerb(const std::string& linkPath, const char* verb) {
  if (!HasTaskbarVerbs()) return false;
  return ExecuteThroughDesktopShell(linkPath, std::string(), std::string(), verb);
}

HWND DesktopShellWindow() {
  // GetShellWindow returns null where no shell window is registered.
  if (HWND shell = ::GetShellWindow()) return shell;
  const HRESULT apartment = ::CoInitialize(nullptr);
  long window = 0;
  FindDesktop(&window);  // the automation object goes at once, before the apartment
  if (SUCCEEDED(apartment)) ::CoUninitialize();
  // window stays 0 when ShellWindows cannot be created, which gives a null HWND.
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(window));
}
