// The main window in this process, on real controls under Wine and Xvfb.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <functional>

#include "app/instal_dlg.h"
#include "resources/resource.h"
#include "support/dialog_driver.h"
#include "support/gdiplus_session.h"
#include "support/ui_test_support.h"
#include "support/window_isolation.h"

namespace {

// kGreen is the fill the progress-bar tests look for, kWhite the empty track and kBlack the
// surface DrawBar clears to; all three are compared as exact pixel values.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(128, 173, 22);

// Runs the main window modally; the scenario runs on its own thread once it is up, then the
// window ends.
void RunScenario(const std::function<void(CInstalDlg&)>& scenario) {
  // Declared before the dialog, so it is destroyed after the dialog whatever the scenario does.
  const WindowIsolation isolation;
  CInstalDlg dialog;
  // The callback ends the dialog with IDOK once the scenario returns, so any other result means
  // the dialog ended by some other path.
  ASSERT_EQ(RunModal(dialog,
                     [&](HWND window) {
                       scenario(dialog);
                       ::EndDialog(window, IDOK);
                     }),
            IDOK);
}

// Gives screen coordinates; the placement test maps them into the dialog's client area, while the
// stretch test compares them directly.
RECT WindowRect(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return r;
}

// Where the window opens, and its size, the start-up test shows on the real program.
TEST(MainWindow, OpensOnTheReadyPageWithNoPlaceholderOnAnyPage) {
  RunScenario([](CInstalDlg& dialog) {
    EXPECT_EQ(WindowText(dialog.GetSafeHwnd()), "Zentrix Instal");
    EXPECT_EQ(dialog.currentPage, 0);
    // The template's placeholder never shows, whatever the page.
    for (int page : {0, 1, 2}) {
      // Each page is shown in turn on the same window, so the check covers what every page switch
      // leaves in the three shared text controls.
      dialog.ShowPage(page);
      for (int id : {IDC_PROGRESS_LABEL, IDC_PROGRESS_TEXT, IDC_STATUS})
        EXPECT_NE(DialogItemText(dialog.GetSafeHwnd(), id), "静态") << "page " << page << ", control " << id;
    }
  });
}

TEST(MainWindow, EachPageShowsItsControls) {
  struct Expectation {
    int page;
    std::initializer_list<int> shown;
    std::initializer_list<int> hidden;
  };
  // Every page splits the same eight controls between shown and hidden, so a control that ShowPage
  // forgets to toggle on any page fails here.
  const Expectation pages[] = {
      {0, {IDC_INSTALL, IDC_AGREE, IDC_CUSTOM, IDC_LICENCE},
       {IDC_PROGRESS_LABEL, IDC_PROGRESS_TEXT, IDC_LAUNCH, IDC_STATUS}},
      {1, {IDC_PROGRESS_LABEL, IDC_PROGRESS_TEXT, IDC_STATUS},
       {IDC_INSTALL, IDC_AGREE, IDC_CUSTOM, IDC_LAUNCH, IDC_LICENCE}},
      {2, {IDC_LAUNCH}, {IDC_INSTALL, IDC_AGREE, IDC_CUSTOM, IDC_PROGRESS_LABEL, IDC_PROGRESS_TEXT, IDC_STATUS, IDC_LICENCE}},
  };
  RunScenario([&](CInstalDlg& dialog) {
    for (const Expectation& e : pages) {
      dialog.ShowPage(e.page);
      EXPECT_EQ(dialog.currentPage, e.page);
      // IsWindowVisible also requires every ancestor to be visible, so these checks rely on the
      // modal dialog being on screen while the scenario runs.
      for (int id : e.shown) EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(id))) << "page " << e.page << " id " << id;
      for (int id : e.hidden) EXPECT_FALSE(::IsWindowVisible(dialog.GetDlgItem(id))) << "page " << e.page << " id " << id;
    }
    // The custom-install area is never hidden, only outside the unstretched window.
    EXPECT_TRUE(HasVisibleStyle(dialog.GetDlgItem(IDC_INSTALL_DIR)));
    EXPECT_FALSE(HasVisibleStyle(dialog.GetDlgItem(IDC_QUICK_LAUNCH)));
  });
}

TEST(MainWindow, InstallingPageUndoesTheCustomInstallStretch) {
  RunScenario([](CInstalDlg& dialog) {
    ::MoveWindow(dialog.GetSafeHwnd(), 40, 30, 600, 450, TRUE);
    dialog.ShowPage(1);
    RECT r = WindowRect(dialog.GetSafeHwnd());
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(dialog.animationRunning.load(), 1);
    EXPECT_EQ(DialogItemText(dialog.GetSafeHwnd(), IDC_PROGRESS_LABEL), "安装进度:");
  });
}

TEST(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  struct Placement {
    int id;
    RECT rect;  // client coordinates
  };
  // The install and launch buttons share one rectangle; the page test checks that they never show
  // on the same page.
  const Placement placements[] = {
      {IDC_MINIMIZE, {555, 8, 571, 24}},  {IDC_CLOSE, {575, 8, 591, 24}},
      {IDC_INSTALL, {289, 160, 484, 199}}, {IDC_AGREE, {10, 272, 60, 292}},
      {IDC_LICENCE, {56, 271, 141, 293}}, {IDC_CUSTOM, {465, 277, 587, 300}},
      {IDC_STATUS, {100, 250, 500, 265}}, {IDC_PROGRESS_LABEL, {100, 271, 200, 286}},
      {IDC_PROGRESS_TEXT, {400, 271, 500, 286}}, {IDC_LAUNCH, {289, 160, 484, 199}},
  };
  RunScenario([&](CInstalDlg& dialog) {
    for (const Placement& p : placements) {
      RECT r = WindowRect(dialog.GetDlgItem(p.id));
      ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, p.rect.left) << "control " << p.id;
      EXPECT_EQ(r.top, p.rect.top) << "control " << p.id;
      EXPECT_EQ(r.right, p.rect.right) << "control " << p.id;
      EXPECT_EQ(r.bottom, p.rect.bottom) << "control " << p.id;
    }
    // The custom-install area lies below the picture and inside the stretched window.
    for (int id : {IDC_INSTALL_LABEL, IDC_INSTALL_DIR, IDC_BROWSE, IDC_DESKTOP_SHORTCUT}) {
      RECT r = WindowRect(dialog.GetDlgItem(id));
      ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      // 300 is the height of the unstretched window and 450 that of the stretched one in the
      // installing-page test.
      EXPECT_GE(r.top, 300) << "control " << id;
      EXPECT_LE(r.bottom, 450) << "control " << id;
    }
  });
}

// A 600 x 300 black memory surface with the bar drawn on it.
ScreenCapture DrawBar(float fraction) {
  HDC screen = ::GetDC(nullptr);
  // The bitmap is made compatible with the screen, not with the memory DC, whose default bitmap is
  // one monochrome pixel.
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 600, 300);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  RECT all = {0, 0, 600, 300};
  ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // The same rectangle the geometry tests feed to ComputeProgressBar, where it gives a straight
  // track from x 203 to 397 with caps of radius 3 and, at fraction 0.5, a fill end of 203 + 97 =
  // 300.
  DrawProgressBar(memory, fraction, 200, 277, 400, 283);
  // The capture is taken while the bitmap is still selected; the old bitmap is then put back first
  // because a bitmap still selected into a DC cannot be deleted.
  ScreenCapture capture = CaptureDc(memory, 0, 0, 600, 300);
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return capture;
}

// Scans the full 600-pixel row, so a stray green pixel anywhere on it counts.
bool RowHasColour(const ScreenCapture& c, int y, COLORREF colour) {
  for (int x = 0; x < c.width; ++x)
    if (c.At(x, y) == colour) return true;
  return false;
}

TEST(ProgressBar, EmptyBarIsTheWhiteTrackOnly) {
  ScreenCapture c = DrawBar(0.0f);
  for (int x : {201, 203, 300, 396, 398}) EXPECT_EQ(c.At(x, 280), kWhite) << "x " << x;
  // Rows 276 to 284 reach past the drawn band on both sides, so green leaking above or below it is
  // caught too.
  for (int y = 276; y <= 284; ++y) EXPECT_FALSE(RowHasColour(c, y, kGreen)) << "y " << y;
  // Nothing outside x 200..399 and y 277..282.
  EXPECT_EQ(c.At(199, 280), kBlack);
  EXPECT_EQ(c.At(400, 280), kBlack);
  EXPECT_EQ(c.At(300, 276), kBlack);
  EXPECT_EQ(c.At(300, 283), kBlack);
}

TEST(ProgressBar, HalfFillEndsAtTheMiddle) {
  ScreenCapture c = DrawBar(0.5f);
  for (int x : {202, 250, 299, 300}) EXPECT_EQ(c.At(x, 280), kGreen) << "x " << x;
  for (int x : {302, 350, 396}) EXPECT_EQ(c.At(x, 280), kWhite) << "x " << x;
  // The green part stays one pixel inside the track at the top and the bottom.
  EXPECT_EQ(c.At(250, 277), kWhite);
  EXPECT_EQ(c.At(250, 282), kWhite);
}

TEST(ProgressBar, FullBarCapsBetween395And399) {
  ScreenCapture c = DrawBar(1.0f);
  // At fraction 1.0 the fill reaches the end of the straight track at 397; x 399, at the very end
  // of the track, is not green.
  for (int x : {202, 300, 396, 397}) EXPECT_EQ(c.At(x, 280), kGreen) << "x " << x;
  EXPECT_NE(c.At(399, 280), kGreen);
  EXPECT_EQ(c.At(400, 280), kBlack);
}

}  // namespace
