// Start-up of the real Instal.exe: window placement, texts, artwork and the single-instance guard.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e/instal_process.h"
#include "support/artwork.h"
#include "support/ui_test_support.h"

namespace {

// One timeout is shared by every wait in this file: for the start, the main window, the message
// box and the exit.
constexpr DWORD kStartTimeoutMs = 30000;
// This is the exact text FindMessageBox looks for in the box the second installer shows.
constexpr char kAlreadyRunning[] = "已有一个安装程序正在运行";

TEST(StartUp, WindowOpensAtOriginWithTheReadyPage) {
  InstalProcess installer;
  // The streamed executable path appears in the failure message, so a start that fails says which
  // file it tried to run.
  ASSERT_TRUE(installer.started()) << InstalProcess::ExecutablePath();
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr) << "no visible \"Zentrix Instal\" window";

  // The window must sit at the origin at 600x300. Because left and top are 0, right and bottom
  // equal the width and height.
  RECT r;
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 300);
  // The masked style must be zero: the window has no caption bar and no sizing border.
  EXPECT_EQ(::GetWindowLongA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0) << "the window has a frame";
  // Each of the three controls must show text other than "静态".
  for (int id : {1012, 1013, 1021}) EXPECT_NE(DialogItemText(window, id), "静态") << "control " << id;

  // Places without controls show the picture once the first paint is done; waiting for them is
  // waiting for that paint.
  ScreenCapture expected = RenderArtwork("ready.jpg");
  // The check stops the test before sampling if ready.jpg did not decode to the 600-wide picture.
  ASSERT_EQ(expected.width, 600) << "ready.jpg could not be decoded";
  const POINT samples[] = {{40, 100}, {120, 60}, {250, 120}, {420, 80}, {300, 240}, {520, 130}, {200, 20}};
  ScreenCapture shown;
  // Each call takes a fresh capture and keeps it in shown. The checks after the wait then look at
  // the same capture that ended it.
  auto pictureShown = [&] {
    shown = CaptureScreen(0, 0, 600, 300);
    for (POINT p : samples) {
      if (ColourDistance(shown.At(p.x, p.y), expected.At(p.x, p.y)) > 8) return false;
    }
    return true;
  };
  // The result is not asserted. On a timeout, the loop below reports each pixel that still
  // differs.
  WaitUntil(pictureShown, kStartTimeoutMs);
  for (POINT p : samples) {
    EXPECT_LE(ColourDistance(shown.At(p.x, p.y), expected.At(p.x, p.y)), 8)
        << "pixel (" << p.x << ", " << p.y << ") differs from the background picture";
  }
  ::CreateDirectoryA((BinaryDir() + "\\screenshots").c_str(), nullptr);
  shown.SaveBmp(BinaryDir() + "\\screenshots\\ready-page.bmp");

  // The custom-install area below the picture proposes the folder at the root of the
  // program-files drive, which is writable in the test prefix.
  EXPECT_EQ(DialogItemText(window, 1008), "C:\\Maroven\\Tolvar");
  ::SetWindowPos(window, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
  ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // A condition that is never true turns WaitUntil into a plain 300 ms pause.
  WaitUntil([] { return false; }, 300);  // for the screenshot only
  CaptureScreen(0, 0, 600, 450).SaveBmp(BinaryDir() + "\\screenshots\\custom-install-area.bmp");
  ::SetWindowPos(window, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
}

TEST(StartUp, SecondInstallerSaysOneIsRunningAndCloses) {
  InstalProcess first;
  HWND firstWindow = first.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(firstWindow, nullptr);

  {
    InstalProcess second;
    HWND box = nullptr;
    // box is set inside the predicate, so the handle that ended the wait can still be used
    // afterwards.
    ASSERT_TRUE(WaitUntil([&] { return (box = second.FindMessageBox(kAlreadyRunning)) != nullptr; }, kStartTimeoutMs))
        << "the second installer showed no \"" << kAlreadyRunning << "\" message";
    // The framework's message box is captioned with the executable's base name.
    EXPECT_EQ(WindowText(box), "Instal");
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Posting IDOK dismisses the box, and the second installer must then exit on its own.
    EXPECT_TRUE(second.WaitForExit(kStartTimeoutMs)) << "the second installer did not close";
  }
  // The second installer's refusal must leave the first one running and visible.
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(::IsWindowVisible(firstWindow));

  ::PostMessageA(firstWindow, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.WaitForExit(kStartTimeoutMs));

  // The guard went with the first window: a new installer starts normally.
  InstalProcess third;
  ASSERT_NE(third.WaitForMainWindow(kStartTimeoutMs), nullptr);
  // This one-second pause gives a late message box time to appear before the test checks that
  // there is none.
  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(third.FindMessageBox(kAlreadyRunning), nullptr);
  EXPECT_TRUE(third.running());
}

}  // namespace

namespace {

// Pixel positions are scaled to the 0..65535 absolute range. For example, x=150 on a 1920-wide
// screen gives 150*65535/1919 = 5122. Every event also moves the cursor, and the 30 ms pause lets
// the window handle it.
void SendMouse(DWORD flags, int x, int y) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  ::SendInput(1, &input, sizeof input);
  WaitUntil([] { return false; }, 30);
}

TEST(StartUp, DraggingABlankPlaceMovesTheWindow) {
  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  WaitUntil([] { return false; }, 300);

  SendMouse(0, 150, 230);
  SendMouse(MOUSEEVENTF_LEFTDOWN, 150, 230);
  // Ten steps of (10, 5) add up to a drag offset of (100, 50), ending at (250, 280).
  for (int step = 1; step <= 10; ++step) SendMouse(0, 150 + step * 10, 230 + step * 5);
  SendMouse(MOUSEEVENTF_LEFTUP, 250, 280);

  RECT r{};
  EXPECT_TRUE(WaitUntil(
      [&] {
        ::GetWindowRect(window, &r);
        // The window opened at the origin, so after the drag it must stand at (100, 50).
        return r.left == 100 && r.top == 50;
      },
      5000))
      << "window at (" << r.left << ", " << r.top << ") after dragging it by (100, 50)";
  // An unchanged width shows the drag moved the window and did not resize it.
  EXPECT_EQ(r.right - r.left, 600);
}

}  // namespace
