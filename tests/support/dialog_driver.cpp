/*
 * Drives modal dialogs on the test's own thread through thread timers, which every message loop of
 * this thread serves, including a dialog's modal loop. A driver snapshots the dialogs already
 * open, then a 10 ms poll timer looks for a new visible dialog of the thread and runs the scenario
 * on it once. A second timer ends a dialog still open at the deadline with -1. The destructor
 * stops both timers and checks the expectation. A static map from timer id to driver is the only
 * way the callbacks find their driver.
 */
#include "support/dialog_driver.h"

#include <gtest/gtest.h>

#include <map>

#include "support/ui_test_support.h"

namespace {

// Thread timers carry no context; each timer id leads back to its driver.
std::map<UINT_PTR, DialogDriver*>& Drivers() {
  static std::map<UINT_PTR, DialogDriver*> drivers;
  return drivers;
}

bool IsDialogWindow(HWND window) {
  char className[32] = {};
  ::GetClassNameA(window, className, sizeof className);
  return std::string(className) == "#32770";
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM parameter) {
  if (IsDialogWindow(window)) reinterpret_cast<std::set<HWND>*>(parameter)->insert(window);
  return TRUE;
}

std::set<HWND> ThreadDialogs() {
  std::set<HWND> dialogs;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

}  // namespace

DialogDriver::DialogDriver(std::function<void(HWND)> scenario, DWORD timeoutMs, Expect expect)
    : scenario_(std::move(scenario)), existing_(ThreadDialogs()), expect_(expect) {
  // With no window, SetTimer picks a fresh id, and that id is the key registered in Drivers().
  pollTimer_ = ::SetTimer(nullptr, 0, 10, &DialogDriver::OnPoll);
  deadlineTimer_ = ::SetTimer(nullptr, 0, timeoutMs, &DialogDriver::OnDeadline);
  Drivers()[pollTimer_] = this;
  Drivers()[deadlineTimer_] = this;
}

DialogDriver::~DialogDriver() {
  // Any timer that has not fired yet is killed and unregistered, so a late callback cannot reach
  // the destroyed driver; a zero id means it was already stopped.
  for (UINT_PTR* timer : {&pollTimer_, &deadlineTimer_}) {
    if (!*timer) continue;
    ::KillTimer(nullptr, *timer);
    Drivers().erase(*timer);
    *timer = 0;
  }
  if (expect_ == Expect::Dialog) {
    EXPECT_TRUE(ran()) << "no dialog came up for the scenario";
  } else {
    EXPECT_FALSE(ran()) << "a dialog came up where none should";
  }
  EXPECT_FALSE(timedOut_) << "the dialog was still up when the time ran out";
}

HWND DialogDriver::FindNewDialog() const {
  for (HWND window : ThreadDialogs())
    if (!existing_.count(window) && ::IsWindowVisible(window)) return window;
  return nullptr;
}

void CALLBACK DialogDriver::OnPoll(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = Drivers().find(id);
  // A timer message that arrives after its driver was unregistered is ignored.
  if (found == Drivers().end()) return;
  DialogDriver* driver = found->second;
  HWND dialog = driver->FindNewDialog();
  if (!dialog) return;
  ::KillTimer(nullptr, id);
  Drivers().erase(id);
  driver->pollTimer_ = 0;
  driver->dialog_ = dialog;
  // The dialog is painted before the scenario acts or captures anything.
  FlushPaint(dialog);
  driver->scenario_(dialog);
}

void CALLBACK DialogDriver::OnDeadline(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = Drivers().find(id);
  if (found == Drivers().end()) return;
  DialogDriver* driver = found->second;
  ::KillTimer(nullptr, id);
  Drivers().erase(id);
  driver->deadlineTimer_ = 0;
  // Only a dialog that was found and still exists counts as a time-out; if none ever came, the
  // deadline just stops.
  if (driver->dialog_ && ::IsWindow(driver->dialog_)) {
    driver->timedOut_ = true;
    ::EndDialog(driver->dialog_, -1);
  }
}

// The driver is built before DoModal so its timers are already running when the modal loop starts.
INT_PTR RunModal(CDialog& dialog, std::function<void(HWND)> scenario, DWORD timeoutMs) {
  DialogDriver driver(std::move(scenario), timeoutMs);
  return dialog.DoModal();
}

void FlushPaint(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  ::GdiFlush();
}

void ClickControl(HWND control) {
  RECT r;
  ::GetClientRect(control, &r);
  // The centre in client coordinates; e.g. a 75 x 23 button gives (37, 11).
  const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
  ::SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  ::SendMessageA(control, WM_LBUTTONUP, 0, centre);
}

void SaveScreenshot(HWND window, const std::string& name) {
  FlushPaint(window);
  RECT r;
  ::GetClientRect(window, &r);
  HDC dc = ::GetDC(window);
  const ScreenCapture capture = CaptureDc(dc, 0, 0, r.right, r.bottom);
  ::ReleaseDC(window, dc);
  // CreateDirectoryA fails when the folder already exists, which is ignored.
  const std::string folder = BinaryDir() + "\\screenshots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  EXPECT_TRUE(capture.SaveBmp(folder + "\\" + name + ".bmp")) << "screenshot " << name;
}
