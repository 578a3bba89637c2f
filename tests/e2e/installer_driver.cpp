#include "e2e/installer_driver.h"

#include <cstdio>
#include <vector>

#include "app/progress_bar.h"
#include "resources/resource.h"
#include "support/remote_window.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kDialogTimeoutMs = 30000;
constexpr RECT kBarRect = {200, 277, 400, 283};
constexpr int kBarRow = 280;  // a row inside the green part (y 278 to 281)

}  // namespace

int ShownPage(HWND window) {
  const bool install = IsControlVisible(window, IDC_INSTALL);
  const bool status = IsControlVisible(window, IDC_STATUS);
  const bool launch = IsControlVisible(window, IDC_LAUNCH);
  if (install && !status && !launch) return kReadyPage;
  if (!install && status && !launch) return kInstallingPage;
  if (!install && !status && launch) return kFinishedPage;
  return -1;
}

bool WaitForPage(HWND window, int page, DWORD timeoutMs) {
  return WaitUntil([&] { return !::IsWindow(window) || ShownPage(window) == page; }, timeoutMs) &&
         ::IsWindow(window);
}

std::string DescribeInstaller(HWND window) {
  if (!::IsWindow(window)) return "the installer window is gone";
  return "page " + std::to_string(ShownPage(window)) + ", status line \"" + DialogItemText(window, IDC_STATUS) +
         "\", percentage \"" + DialogItemText(window, IDC_PROGRESS_TEXT) + "\", height " +
         std::to_string(ClientHeight(window));
}

std::string ChooseInstallFolder(const InstalProcess& installer, HWND window, const std::string& parent,
                                const std::string& expectedInstallDir) {
  if (!::CreateDirectoryA(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return "cannot create " + parent;
  if (!PostClick(window, IDC_BROWSE)) return "no browse button";
  HWND browser = nullptr;
  if (!WaitUntil([&] { return (browser = FindOtherDialog(installer.id(), window)) != nullptr; }, kDialogTimeoutMs))
    return "the browse button showed no folder browser";
  if (!SelectBrowserFolder(browser, parent)) return "the folder browser did not take the selection " + parent;
  ::PostMessageA(browser, WM_COMMAND, IDOK, 0);
  if (!WaitUntil([&] { return !::IsWindow(browser); }, kDialogTimeoutMs)) return "the folder browser stayed open";
  std::string shown;
  if (!WaitUntil([&] { return (shown = DialogItemText(window, IDC_INSTALL_DIR)) == expectedInstallDir; },
                 kDialogTimeoutMs))
    return "the install-folder field shows \"" + shown + "\", not \"" + expectedInstallDir + "\"";
  return std::string();
}

HWND WaitForMessageDialog(const InstalProcess& installer, HWND window, const std::string& body, DWORD timeoutMs) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindOtherDialog(installer.id(), window, body)) != nullptr; }, timeoutMs);
  return dialog;
}

bool BarShows(const ScreenCapture& page, float fraction, std::string& problem) {
  const ProgressBarGeometry g = ComputeProgressBar(fraction, kBarRect.left, kBarRect.top, kBarRect.right, kBarRect.bottom);
  const COLORREF green = RGB(128, 173, 22);
  const COLORREF white = RGB(255, 255, 255);
  struct Probe {
    int x;
    COLORREF colour;
  };
  // Probes stay clear of the rounded ends, whose edge pixels are blended by neither colour.
  std::vector<Probe> probes;
  if (g.fillX - 3 > g.innerLeft) probes.insert(probes.end(), {{g.innerLeft + 1, green}, {g.fillX - 3, green}});
  if (g.fillX + 4 < g.innerRight) probes.insert(probes.end(), {{g.fillX + 4, white}, {g.innerRight - 1, white}});
  for (const Probe& p : probes) {
    const COLORREF seen = page.At(p.x, kBarRow);
    if (ColourDistance(seen, p.colour) > 8) {
      char text[128];
      std::snprintf(text, sizeof text, "pixel (%d, %d) is COLORREF %06lX, expected %06lX (fillX %d)", p.x, kBarRow,
                    static_cast<unsigned long>(seen), static_cast<unsigned long>(p.colour), g.fillX);
      problem = text;
      return false;
    }
  }
  return true;
}
