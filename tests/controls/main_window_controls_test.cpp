// The skinned controls and the secondary dialogs as the main window uses them.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/instal_dlg.h"
#include "controls/button_st.h"
#include "support/dialog_driver.h"
#include "resources/resource.h"
#include "support/gdiplus_session.h"
#include "support/ui_test_support.h"
#include "support/window_isolation.h"

namespace {

constexpr char kQuitQuestion[] = "尊敬的用户,当前系统正在执行安装,你确定要退出安装操作么?";

// The main window, counting how often its OK and cancel handling end it.
class WatchedWindow : public CInstalDlg {
 public:
  int oks = 0;
  int cancels = 0;

 protected:
  void OnOK() override {
    ++oks;
    CInstalDlg::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    CInstalDlg::OnCancel();
  }
};

// Runs the main window with a scenario; a window that the scenario left running is ended with
// kLeftRunning.
constexpr INT_PTR kLeftRunning = 77;
INT_PTR RunMainWindow(const std::function<void(HWND, WatchedWindow&)>& scenario) {
  ::SetCursorPos(1000, 700);
  const WindowIsolation isolation;
  WatchedWindow window;
  return RunModal(window, [&](HWND hwnd) {
    scenario(hwnd, window);
    if (window.oks + window.cancels == 0) ::EndDialog(hwnd, kLeftRunning);
  });
}

RECT ScreenRect(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return r;
}

// What the ready page should show: the background picture with every button's icon of the
// current state drawn over it at its own size, nothing else.
ScreenCapture ComposeReadyPage(HWND window, const ResourcePicture& picture) {
  struct Face {
    int id;
    int icon;
    int x, y;  // where the icon lands in the client area
  };
  const Face faces[] = {
      {IDC_MINIMIZE, IDI_MINIMIZE_OUT, 555, 8}, {IDC_CLOSE, IDI_CLOSE_OUT, 575, 8},
      {IDC_INSTALL, IDI_INSTALL_OUT, 289, 160}, {IDC_LICENCE, IDI_LICENCE_OUT, 56, 271},
      {IDC_CUSTOM, IDI_CUSTOM_DOWN_OUT, 465, 277},
      // The agreement box is checked: its in icon, 3 pixels in, vertically centred in 20.
      {IDC_AGREE, IDI_CHECK_ON, 13, 275},
  };
  HDC dc = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 600, 300);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  RenderResourcePicture(picture, memory);
  for (const Face& face : faces) {
    HICON icon = LoadButtonIcon(face.icon);
    ::DrawIconEx(memory, face.x, face.y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(icon);
  }
  ScreenCapture composed = CaptureDc(memory, 0, 0, 600, 300);
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, dc);
  return composed;
}

TEST(MainWindowControls, ReadyPageShowsTheBackgroundThroughEveryButton) {
  RunMainWindow([](HWND hwnd, WatchedWindow& window) {
    FlushPaint(hwnd);
    SaveScreenshot(hwnd, "ready-page-buttons");
    HDC dc = ::GetDC(hwnd);
    const ScreenCapture shown = CaptureDc(dc, 0, 0, 600, 300);
    ::ReleaseDC(hwnd, dc);
    const ScreenCapture expected = ComposeReadyPage(hwnd, window.readyPicture);

    // The agreement box's caption is text, not part of the composition.
    RECT caption = {27, 272, 60, 292};
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 600; ++x) {
        if (x >= caption.left && x < caption.right && y >= caption.top && y < caption.bottom) continue;
        if (ColourDistance(shown.At(x, y), expected.At(x, y)) <= 3) continue;
        if (mismatches++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
    }
    EXPECT_EQ(mismatches, 0) << "first differing pixel at " << first;
  });
}

TEST(MainWindowControls, AgreementBoxStartsCheckedAndToggles) {
  RunMainWindow([](HWND, WatchedWindow& window) {
    EXPECT_EQ(window.agreeCheck.checkState, 1);
    EXPECT_EQ(window.desktopCheck.checkState, 1);
    EXPECT_EQ(window.quickLaunchCheck.checkState, 1);
    HWND agree = window.agreeCheck.GetSafeHwnd();
    ClickControl(agree);
    EXPECT_EQ(window.agreeCheck.checkState, 0);
    EXPECT_EQ(::SendMessageA(agree, BM_GETCHECK, 0, 0), 0);
    ClickControl(agree);
    EXPECT_EQ(window.agreeCheck.checkState, 1);
  });
}

// What a button with a background picture should show: the picture beneath it with the icon
// drawn over it at the button's corner.
ScreenCapture ComposeFace(HWND window, const ResourcePicture& picture, const RECT& button, int iconId) {
  HDC dc = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 600, 300);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  RenderResourcePicture(picture, memory);
  HICON icon = LoadButtonIcon(iconId);
  ::DrawIconEx(memory, button.left, button.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
  ::DestroyIcon(icon);
  ScreenCapture composed = CaptureDc(memory, button.left, button.top, button.right - button.left, button.bottom - button.top);
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, dc);
  return composed;
}

// Pixels of the shown face that differ from the expected one, with the first of them.
std::string FaceMismatch(HWND window, const ResourcePicture& picture, const RECT& button, int iconId) {
  FlushPaint(window);
  HDC dc = ::GetDC(window);
  const ScreenCapture shown =
      CaptureDc(dc, button.left, button.top, button.right - button.left, button.bottom - button.top);
  ::ReleaseDC(window, dc);
  const ScreenCapture expected = ComposeFace(window, picture, button, iconId);
  int mismatches = 0;
  std::string first;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (ColourDistance(shown.At(x, y), expected.At(x, y)) <= 3) continue;
      if (mismatches++ == 0) first = " first at " + std::to_string(x) + ", " + std::to_string(y);
    }
  }
  return mismatches == 0 ? "" : std::to_string(mismatches) + " pixels differ from icon " + std::to_string(iconId) + first;
}

TEST(MainWindowControls, TheAgreementAndTheCustomInstallButtonChangeTheFaces) {
  constexpr RECT kInstallButton = {289, 160, 484, 199};
  constexpr RECT kCustomButton = {465, 277, 587, 300};
  struct Step {
    const char* what;
    int clicked;
    RECT face;
    int icon;      // with the pointer elsewhere: the out icon, or the only one
    int hoverIcon;  // with the pointer over the button
  };
  const Step steps[] = {
      {"agreement unticked", IDC_AGREE, kInstallButton, IDI_INSTALL_DISABLED, IDI_INSTALL_DISABLED},
      {"agreement ticked again", IDC_AGREE, kInstallButton, IDI_INSTALL_OUT, IDI_INSTALL_IN},
      {"custom area opened", IDC_CUSTOM, kCustomButton, IDI_CUSTOM_UP_OUT, IDI_CUSTOM_UP_IN},
      {"custom area closed", IDC_CUSTOM, kCustomButton, IDI_CUSTOM_DOWN_OUT, IDI_CUSTOM_DOWN_IN},
  };
  // Moves the pointer to a client point of the window and tells the button beneath it.
  auto movePointer = [](HWND window, HWND button, POINT at) {
    ::ClientToScreen(window, &at);
    ::SetCursorPos(at.x, at.y);
    ::ScreenToClient(button, &at);
    ::SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  };
  RunMainWindow([&](HWND hwnd, WatchedWindow& window) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      ClickControl(::GetDlgItem(hwnd, step.clicked));
      // Keyboard focus on a face would change its background.
      ::SetFocus(hwnd);
      EXPECT_EQ(FaceMismatch(hwnd, window.readyPicture, step.face, step.icon), "");

      HWND button = ::ChildWindowFromPoint(hwnd, {step.face.left + 20, step.face.top + 10});
      movePointer(hwnd, button, {step.face.left + 20, step.face.top + 10});
      EXPECT_EQ(FaceMismatch(hwnd, window.readyPicture, step.face, step.hoverIcon), "") << "pointer over it";
      movePointer(hwnd, button, {300, 100});
    }
  });
}

TEST(MainWindowControls, LicenceLinkOpensTheAgreementOverTheWindow) {
  RunMainWindow([](HWND hwnd, WatchedWindow& window) {
    ::MoveWindow(hwnd, 100, 100, 600, 300, TRUE);
    {
      DialogDriver agreement([&](HWND dialog) {
        const RECT r = ScreenRect(dialog);
        EXPECT_EQ(r.left, 124);
        EXPECT_EQ(r.top, 125);
        EXPECT_EQ(::GetWindow(dialog, GW_OWNER), hwnd);
        EXPECT_FALSE(::IsWindowEnabled(hwnd)) << "the agreement is modal over the window";
        EXPECT_EQ(window.agreeCheck.checkState, 1);
        ClickControl(::GetDlgItem(dialog, IDC_AGREEMENT_CLOSE));
      });
      ClickControl(window.licenceButton.GetSafeHwnd());
      EXPECT_TRUE(agreement.ran());
    }
    EXPECT_EQ(window.agreeCheck.checkState, 1) << "opening the agreement changed the agreement box";
    EXPECT_TRUE(::IsWindowEnabled(hwnd));
  });
}

TEST(MainWindowControls, CloseButtonAsksBeforeEndingTheInstaller) {
  struct Case {
    const char* name;
    std::function<void(HWND)> answer;
    bool windowEnds;
  };
  const Case cases[] = {
      {"continue", [](HWND d) { ClickControl(::GetDlgItem(d, IDC_MSG_CONTINUE)); }, false},
      {"cancel installation", [](HWND d) { ClickControl(::GetDlgItem(d, IDC_MSG_CANCEL)); }, true},
      {"Escape", [](HWND d) { ::PostMessageA(::GetFocus() ? ::GetFocus() : d, WM_KEYDOWN, VK_ESCAPE, 0x00010001); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const INT_PTR result = RunMainWindow([&](HWND hwnd, WatchedWindow& window) {
      ::MoveWindow(hwnd, 100, 100, 600, 300, TRUE);
      {
        DialogDriver question([&](HWND dialog) {
          const RECT r = ScreenRect(dialog);
          EXPECT_EQ(r.left, 249);
          EXPECT_EQ(r.top, 142);
          EXPECT_EQ(DialogItemText(dialog, IDC_MSG_TITLE), "系统提示");
          EXPECT_EQ(DialogItemText(dialog, IDC_MSG_BODY), kQuitQuestion);
          EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_CONTINUE)));
          EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_CANCEL)));
          EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_OK)));
          c.answer(dialog);
        });
        // Returns once the question is answered: it runs modally inside the click.
        ClickControl(window.closeButton.GetSafeHwnd());
      }
      EXPECT_EQ(window.cancels, c.windowEnds ? 1 : 0);
    });
    EXPECT_EQ(result, c.windowEnds ? IDCANCEL : kLeftRunning);
  }
}

TEST(MainWindowControls, CloseButtonOnTheFinishedPageEndsWithoutAQuestion) {
  const INT_PTR result = RunMainWindow([](HWND, WatchedWindow& window) {
    window.ShowPage(2);
    // A question would run inside the click; this ends it and fails the test.
    DialogDriver noQuestion([](HWND dialog) { ::EndDialog(dialog, IDCANCEL); }, 30000,
                            DialogDriver::Expect::NoDialog);
    ClickControl(window.closeButton.GetSafeHwnd());
  });
  EXPECT_EQ(result, IDOK);
}

}  // namespace
