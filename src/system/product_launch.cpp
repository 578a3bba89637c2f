#include "system/product_launch.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "framework/com_ptr.h"

namespace {

// A BSTR for the call's duration.
class ComText {
 public:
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

VARIANT TextVariant(const ComText& text) {
  VARIANT value;
  ::VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text.get();
  return value;
}

// The automation object of the desktop window that Explorer shows: the one shell object whose
// methods run in Explorer's own process.
ComPtr<IShellDispatch2> DesktopShellDispatch() {
  ComPtr<IShellWindows> windows;
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                reinterpret_cast<void**>(windows.put()))))
    return {};
  VARIANT desktop;
  ::VariantInit(&desktop);
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  VARIANT none;
  ::VariantInit(&none);
  long window = 0;
  ComPtr<IDispatch> desktopDispatch;
  if (windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktopDispatch.put()) != S_OK ||
      !desktopDispatch)
    return {};
  ComPtr<IServiceProvider> services;
  if (FAILED(desktopDispatch->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.put()))))
    return {};
  ComPtr<IShellBrowser> browser;
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, reinterpret_cast<void**>(browser.put()))))
    return {};
  ComPtr<IShellView> view;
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

bool LaunchThroughShell(const std::string& program, const std::string& folder, const std::string& parameters) {
  const HRESULT apartment = ::CoInitialize(nullptr);
  bool started = false;
  {
    ComPtr<IShellDispatch2> shell = DesktopShellDispatch();
    if (shell) {
      const ComText file(program), arguments(parameters), directory(folder), operation("open");
      VARIANT show;
      ::VariantInit(&show);
      show.vt = VT_I4;
      show.lVal = SW_SHOWNORMAL;
      started = SUCCEEDED(shell->ShellExecute(file.get(), TextVariant(arguments), TextVariant(directory),
                                              TextVariant(operation), show));
    }
  }
  if (SUCCEEDED(apartment)) ::CoUninitialize();
  return started;
}

}  // namespace

bool ShellLaunchAvailable() { return static_cast<bool>(DesktopShellDispatch()); }

LaunchRoute LaunchProduct(HWND owner, const std::string& program, const std::string& folder,
                          const std::string& parameters) {
  if (LaunchThroughShell(program, folder, parameters)) return LaunchRoute::kShell;
  const HINSTANCE result =
      ::ShellExecuteA(owner, "open", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                      folder.empty() ? nullptr : folder.c_str(), SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32 ? LaunchRoute::kDirect : LaunchRoute::kFailed;
}
