/*
 * Drives and checks the installer window from outside its process. ShownPage identifies a page by
 * which of three controls are visible, and WaitForPage, DescribeInstaller and the picture checks
 * build on that page number. ShowsPageArtwork compares a capture with the decoded background only
 * at fixed uncovered points of each page. BarShows samples one row of the progress bar against the
 * geometry from the installer's own bar code. ChooseInstallFolder and WaitForMessageDialog find
 * the installer's other dialogs by its process id.
 */
#include "e2e/installer_driver.h"

#include <cstdio>
#include <vector>

#include "app/progress_bar.h"
#include "resources/resource.h"
#include "support/artwork.h"
#include "support/remote_window.h"
#include "support/ui_test_support.h"

namespace {

// Bounds each separate wait in ChooseInstallFolder, so choosing a folder as a whole can take
// several times this long.
constexpr DWORD kDialogTimeoutMs = 30000;
// Left, top, right and bottom of the bar in window coordinates, handed to ComputeProgressBar as
// the installer's bar.
constexpr RECT kBarRect = {200, 277, 400, 283};
constexpr int kBarRow = 280;  // a row inside the green part (y 278 to 281)

// Places of each page's picture that nothing is drawn over: clear of the buttons, the check
// boxes and the folder field; on the installing page also of the turning mark (x 175 to 425,
// y 0 to 250), the status line, the bar and the percentage.
const std::vector<POINT>& PlainPlaces(int page) {
  static const std::vector<POINT> ready = {{40, 100},  {120, 60},  {250, 120}, {420, 80},
                                           {300, 240}, {520, 130}, {200, 20}};
  static const std::vector<POINT> installing = {{40, 100}, {120, 60}, {520, 130}, {60, 280}, {150, 200}, {470, 200}};
  static const std::vector<POINT> finished = {{40, 100},  {120, 60},  {250, 120}, {420, 80},
                                              {300, 240}, {520, 130}, {300, 280}};
  // Any page other than ready or installing gets the finished list, and that includes -1.
  return page == kReadyPage ? ready : page == kInstallingPage ? installing : finished;
}

}  // namespace

int ShownPage(HWND window) {
  const bool install = IsControlVisible(window, IDC_INSTALL);
  const bool status = IsControlVisible(window, IDC_STATUS);
  const bool launch = IsControlVisible(window, IDC_LAUNCH);
  // Exactly one of the three controls must be visible; two at once, or none, gives -1.
  if (install && !status && !launch) return kReadyPage;
  if (!install && status && !launch) return kInstallingPage;
  if (!install && !status && launch) return kFinishedPage;
  return -1;
}

bool WaitForPage(HWND window, int page, DWORD timeoutMs) {
  // A window that disappears ends the wait at once, and the trailing IsWindow then turns that into
  // false.
  return WaitUntil([&] { return !::IsWindow(window) || ShownPage(window) == page; }, timeoutMs) &&
         ::IsWindow(window);
}

std::string DescribeInstaller(HWND window) {
  if (!::IsWindow(window)) return "the installer window is gone";
  return "page " + std::to_string(ShownPage(window)) + ", status line \"" + DialogItemText(window, IDC_STATUS) +
         "\", percentage \"" + DialogItemText(window, IDC_PROGRESS_TEXT) + "\", height " +
         std::to_string(ClientHeight(window));
}

ScreenCapture PageArtwork(int page) {
  static const char* const kFiles[] = {"ready.jpg", "installing.jpg", "finished.jpg"};
  // The range check guards the index into kFiles, which follows the page constants 0 to 2.
  if (page < kReadyPage || page > kFinishedPage) return ScreenCapture();
  return RenderArtwork(kFiles[page]);
}

bool ShowsPageArtwork(const ScreenCapture& shown, int page, const ScreenCapture& artwork, std::string& difference) {
  difference.clear();
  for (POINT p : PlainPlaces(page)) {
    // A point outside either capture counts as a difference, so a smaller window or an undecodable
    // picture fails the check rather than reading out of bounds.
    if (p.x >= shown.width || p.y >= shown.height || p.x >= artwork.width || p.y >= artwork.height ||
        ColourDistance(shown.At(p.x, p.y), artwork.At(p.x, p.y)) > 8)
      difference += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  }
  return difference.empty();
}

std::string ChooseInstallFolder(const InstalProcess& installer, HWND window, const std::string& parent,
                                const std::string& expectedInstallDir) {
  // The parent must exist for the browser to select it; a folder that is already there is
  // accepted.
  if (!::CreateDirectoryA(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return "cannot create " + parent;
  if (!PostClick(window, IDC_BROWSE)) return "no browse button";
  HWND browser = nullptr;
  // The browser is any dialog of the installer's process other than the main window.
  if (!WaitUntil([&] { return (browser = FindOtherDialog(installer.id(), window)) != nullptr; }, kDialogTimeoutMs))
    return "the browse button showed no folder browser";
  if (!SelectBrowserFolder(browser, parent)) return "the folder browser did not take the selection " + parent;
  ::PostMessageA(browser, WM_COMMAND, IDOK, 0);
  if (!WaitUntil([&] { return !::IsWindow(browser); }, kDialogTimeoutMs)) return "the folder browser stayed open";
  std::string shown;
  // The field may change only after the browser has closed; shown keeps the last text read, for
  // the failure message.
  if (!WaitUntil([&] { return (shown = DialogItemText(window, IDC_INSTALL_DIR)) == expectedInstallDir; },
                 kDialogTimeoutMs))
    return "the install-folder field shows \"" + shown + "\", not \"" + expectedInstallDir + "\"";
  return std::string();
}

HWND WaitForMessageDialog(const InstalProcess& installer, HWND window, const std::string& body, DWORD timeoutMs) {
  HWND dialog = nullptr;
  // The result of WaitUntil is not needed: on time-out the last search has left dialog null.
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
  // The green pair needs the filled part to reach more than three pixels past innerLeft, and the
  // white pair needs room after fillX, so a nearly empty or nearly full bar drops one pair; with
  // no probes at all the bar passes.
  if (g.fillX - 3 > g.innerLeft) probes.insert(probes.end(), {{g.innerLeft + 1, green}, {g.fillX - 3, green}});
  if (g.fillX + 4 < g.innerRight) probes.insert(probes.end(), {{g.fillX + 4, white}, {g.innerRight - 1, white}});
  for (const Probe& p : probes) {
    // Only the single row kBarRow is sampled.
    const COLORREF seen = page.At(p.x, kBarRow);
    if (ColourDistance(seen, p.colour) > 8) {
      char text[128];
      // A COLORREF prints as 0x00BBGGRR, so the hex digits show blue first.
      std::snprintf(text, sizeof text, "pixel (%d, %d) is COLORREF %06lX, expected %06lX (fillX %d)", p.x, kBarRow,
                    static_cast<unsigned long>(seen), static_cast<unsigned long>(p.colour), g.fillX);
      // Only the first differing probe is reported, and on success problem is left as it was.
      problem = text;
      return false;
    }
  }
  return true;
}
