// CButtonST on real controls of a dialog under Wine and Xvfb: messages go to the controls, the
// faces are read back as pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/button_st.h"
#include "support/dialog_driver.h"
#include "framework/dialog.h"
#include "resources/resource.h"
#include "support/ui_test_support.h"

namespace {

// Three colours that appear nowhere else on a face, so the pixels of each one mark only the
// background, the in icon or the out icon.
constexpr COLORREF kBackground = RGB(40, 160, 90);
constexpr COLORREF kInColour = RGB(220, 20, 60);
constexpr COLORREF kOutColour = RGB(30, 60, 200);

// A fully opaque icon of one colour, so that its pixels on a face show exactly where it lies.
HICON MakeSolidIcon(int width, int height, COLORREF colour) {
  // The negative height makes the DIB top-down; each 32-bit pixel is written as 0xAARRGGBB, which
  // lies in memory in the blue, green, red, alpha order a 32-bit DIB expects.
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP colourBitmap = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; i < width * height; ++i)
    pixels[i] = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  // Monochrome rows are padded to 16-bit words, (width + 15) / 16 * 2 bytes, so 26 bytes for a
  // width of 195; an all-zero AND mask lets every colour pixel show.
  std::vector<BYTE> maskBits(static_cast<size_t>((width + 15) / 16 * 2 * height), 0);
  HBITMAP mask = ::CreateBitmap(width, height, 1, 1, maskBits.data());
  // For an icon the hotspot fields are ignored and the hotspot is put at the centre, which is why
  // a 9 x 8 icon reports (4, 4) and counts as 8 x 8.
  ICONINFO info = {TRUE, 0, 0, mask, colourBitmap};
  // CreateIconIndirect copies both bitmaps, so they can be deleted straight away; the icon handle
  // goes to the caller.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(colourBitmap);
  ::DeleteObject(mask);
  return icon;
}

// The main window's template as a plain host: some of its push buttons and check boxes become
// skinned buttons over a solid background, the other controls are hidden.
class HostDialog : public CDialog {
 public:
  // Loads the main window's own template, so each control keeps the type and default flag that
  // template gives it.
  HostDialog() : CDialog(IDD_INSTAL_DIALOG) {}

  CButtonST push;          // 1003, a push button
  CButtonST small;         // 1001, a push button
  CButtonST check;         // 1004, an auto check box with the caption "同意"
  CButtonST defaultPush;   // 1015, the template's default push button
  // Read by the erase handler on every erase, so a change shows on the next repaint.
  COLORREF background = kBackground;
  int clicks = 0;
  int doubleClicks = 0;
  // The check box's checkState as read inside each IDC_AGREE command handler, in order.
  std::vector<int> statesSeenByParent;

 protected:
  // Attaching these four is what turns them owner-drawn, as the first test checks.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Control(dx, IDC_INSTALL, push);
    DDX_Control(dx, IDC_CLOSE, small);
    DDX_Control(dx, IDC_AGREE, check);
    DDX_Control(dx, IDC_LAUNCH, defaultPush);
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ::MoveWindow(hwnd_, 0, 0, 600, 300, TRUE);
    for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      const int id = ::GetDlgCtrlID(child);
      if (id != IDC_INSTALL && id != IDC_CLOSE && id != IDC_AGREE && id != IDC_LAUNCH)
        ::ShowWindow(child, SW_HIDE);
    }
    ::ShowWindow(GetDlgItem(IDC_LAUNCH), SW_SHOW);
    Place(IDC_INSTALL, 289, 160, 195, 39);
    Place(IDC_CLOSE, 20, 20, 16, 16);
    Place(IDC_AGREE, 20, 60, 50, 20);
    Place(IDC_LAUNCH, 100, 20, 80, 23);
    return TRUE;
  }

 private:
  void Place(int id, int x, int y, int width, int height) {
    ::MoveWindow(GetDlgItem(id), x, y, width, height, TRUE);
  }
  // Fills the whole client area and returns TRUE so no default erase paints over it; the brush is
  // built from background each time.
  LRESULT OnEraseBackground(WPARAM wParam, LPARAM) {
    RECT r;
    ::GetClientRect(hwnd_, &r);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    ::DeleteObject(brush);
    return TRUE;
  }
  void OnPush() { ++clicks; }
  void OnPushDoubleClick() { ++doubleClicks; }
  void OnCheck() { statesSeenByParent.push_back(check.checkState); }

  DECLARE_MESSAGE_MAP()
};

// Two entries for IDC_INSTALL: the second listens only for BN_DOUBLECLICKED, which the
// double-click test expects never to arrive.
BEGIN_MESSAGE_MAP(HostDialog, CDialog)
  OnMessage(WM_ERASEBKGND, &HostDialog::OnEraseBackground),
  OnCommand(IDC_INSTALL, &HostDialog::OnPush),
  OnCommand(IDC_INSTALL, &HostDialog::OnPushDoubleClick, BN_DOUBLECLICKED),
  OnCommand(IDC_AGREE, &HostDialog::OnCheck),
END_MESSAGE_MAP()

void RunHost(const std::function<void(HostDialog&)>& scenario) {
  // Keep the pointer away from the controls unless a test puts it there.
  ::SetCursorPos(1000, 700);
  HostDialog host;
  RunModal(host, [&](HWND window) {
    scenario(host);
    ::EndDialog(window, IDOK);
  });
}

// Repaints the whole host, its erase included, and everything on it.
void RepaintAll(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ::GdiFlush();
}

// Flushes the parent's pending paints first, so the capture shows the face after the last message
// sent rather than an older one.
ScreenCapture CaptureFace(HWND control) {
  FlushPaint(::GetParent(control));
  RECT r;
  ::GetClientRect(control, &r);
  HDC dc = ::GetDC(control);
  ScreenCapture capture = CaptureDc(dc, 0, 0, r.right, r.bottom);
  ::ReleaseDC(control, dc);
  return capture;
}

// Where a colour shows on a face: its bounding box, or an empty box when it does not show.
RECT BoundsOf(const ScreenCapture& capture, COLORREF colour) {
  // Starts inverted, left and top at the far edge and right and bottom at 0, so the first matching
  // pixel sets all four; right still at 0 means no match.
  RECT box = {capture.width, capture.height, 0, 0};
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      if (capture.At(x, y) != colour) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box.right > 0 ? box : RECT{0, 0, 0, 0};
}

bool Shows(const ScreenCapture& capture, COLORREF colour) { return BoundsOf(capture, colour).right > 0; }

// Failures compare strings, so the message shows position and size of both boxes at once.
std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
         " x " + std::to_string(r.bottom - r.top);
}

void ExpectIconAt(HWND control, COLORREF colour, int x, int y, int width, int height) {
  const RECT found = BoundsOf(CaptureFace(control), colour);
  EXPECT_EQ(Describe(found), Describe({x, y, x + width, y + height}));
}

TEST(ButtonST, AttachingReadsTheTemplateTypeAndDrawsItself) {
  RunHost([](HostDialog& host) {
    EXPECT_FALSE(host.push.isCheckBox());
    EXPECT_FALSE(host.push.isDefault());
    EXPECT_TRUE(host.check.isCheckBox());  // the template says BS_AUTOCHECKBOX
    EXPECT_TRUE(host.defaultPush.isDefault());
    for (HWND control : {host.push.GetSafeHwnd(), host.check.GetSafeHwnd(), host.defaultPush.GetSafeHwnd()})
      EXPECT_EQ(::GetWindowLongA(control, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    // The dialog manager asks WM_GETDLGCODE to tell default from ordinary push buttons, so each
    // owner-drawn face still answers as the type it replaces.
    EXPECT_TRUE(::SendMessageA(host.defaultPush.GetSafeHwnd(), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(::SendMessageA(host.push.GetSafeHwnd(), WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);

    // The dialog manager moves the default look with BM_SETSTYLE; owner draw must stay.
    ::SendMessageA(host.defaultPush.GetSafeHwnd(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // isDefault follows the style BM_SETSTYLE asks for, while the type bits keep the owner-draw
    // value.
    EXPECT_FALSE(host.defaultPush.isDefault());
    ::SendMessageA(host.push.GetSafeHwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(host.push.isDefault());
    EXPECT_EQ(::GetWindowLongA(host.push.GetSafeHwnd(), GWL_STYLE) & 0x1F, BS_OWNERDRAW);
  });
}

TEST(ButtonST, IconsArePlacedByTheirCountedSize) {
  RunHost([](HostDialog& host) {
    // 9 x 8 counts as 8 x 8: (16 - 8) / 2 = 4 in both directions.
    host.small.AssignIcons(MakeSolidIcon(9, 8, kInColour), nullptr);
    // 195 x 39 counts as 194 x 38 and sits at (0, 0), filling the whole button.
    host.push.AssignIcons(MakeSolidIcon(195, 39, kInColour), nullptr);
    RepaintAll(host.GetSafeHwnd());
    // The capture finds the real 9 x 8 pixels, placed by the counted 8 x 8 size.
    ExpectIconAt(host.small.GetSafeHwnd(), kInColour, 4, 4, 9, 8);
    ExpectIconAt(host.push.GetSafeHwnd(), kInColour, 0, 0, 195, 39);

    // A pressed push button's icon moves one pixel right and down.
    ::SendMessageA(host.small.GetSafeHwnd(), BM_SETSTATE, TRUE, 0);
    ExpectIconAt(host.small.GetSafeHwnd(), kInColour, 5, 5, 9, 8);
    ::SendMessageA(host.small.GetSafeHwnd(), BM_SETSTATE, FALSE, 0);
    ExpectIconAt(host.small.GetSafeHwnd(), kInColour, 4, 4, 9, 8);

    // A check box's does not: it would stay shifted while checked.
    HWND check = host.check.GetSafeHwnd();
    ::SetWindowTextA(check, "");
    ::MoveWindow(check, 20, 60, 16, 16, TRUE);
    host.check.AssignIcons(MakeSolidIcon(9, 8, kInColour), MakeSolidIcon(9, 8, kOutColour));
    // Unpressed and unchecked, the check box shows its out icon; pressing it swaps to the in icon
    // at the same place.
    ExpectIconAt(check, kOutColour, 4, 4, 9, 8);
    ::SendMessageA(check, BM_SETSTATE, TRUE, 0);
    ExpectIconAt(check, kInColour, 4, 4, 9, 8);
    ::SendMessageA(check, BM_SETSTATE, FALSE, 0);
  });
}

TEST(ButtonST, CaptionSitsBesideTheIcon) {
  RunHost([](HostDialog& host) {
    HWND check = host.check.GetSafeHwnd();
    host.check.AssignIcons(MakeSolidIcon(14, 14, kInColour), MakeSolidIcon(14, 14, kOutColour));
    // Yellow differs from the background and both icon colours, so its bounds are the caption's
    // pixels only.
    host.check.SetFaceColour(CButtonST::kNormalText, RGB(255, 255, 0));
    host.check.ShowThroughParent();
    RepaintAll(host.GetSafeHwnd());
    const ScreenCapture face = CaptureFace(check);
    // The 14 x 14 icon sits at the 3-pixel margin, from 3 to 17 in both directions.
    EXPECT_EQ(Describe(BoundsOf(face, kOutColour)), Describe({3, 3, 17, 17}));
    const RECT text = BoundsOf(face, RGB(255, 255, 0));
    EXPECT_GE(text.left, 17) << "the caption starts 3 pixels after the icon";
    EXPECT_GT(text.right, text.left) << "the caption is drawn in the normal text colour";
  });
}

TEST(ButtonST, CheckBoxKeepsItsOwnState) {
  RunHost([](HostDialog& host) {
    HWND check = host.check.GetSafeHwnd();
    struct Request {
      WPARAM value;
      int stored;
    };
    // The same folding as CheckStateForRequest: 2 is stored as 1, while 3 and 0x100 clear the
    // check; BM_SETCHECK answers 0 in every case here.
    const Request requests[] = {{BST_CHECKED, 1}, {BST_UNCHECKED, 0}, {BST_INDETERMINATE, 1}, {3, 0}, {1, 1}, {0x100, 0}};
    for (const Request& r : requests) {
      EXPECT_EQ(::SendMessageA(check, BM_SETCHECK, r.value, 0), 0);
      EXPECT_EQ(host.check.checkState, r.stored) << "BM_SETCHECK " << r.value;
      EXPECT_EQ(::SendMessageA(check, BM_GETCHECK, 0, 0), r.stored) << "BM_SETCHECK " << r.value;
    }
    // A push button has no check state.
    ::SendMessageA(host.push.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    // The push button ignores both BM_SETCHECK and MarkChecked and keeps state 0.
    EXPECT_EQ(::SendMessageA(host.push.GetSafeHwnd(), BM_GETCHECK, 0, 0), 0);
    host.push.MarkChecked(1);
    EXPECT_EQ(host.push.checkState, 0);
    host.check.MarkChecked(1);
    EXPECT_EQ(::SendMessageA(check, BM_GETCHECK, 0, 0), 1);
  });
}

TEST(ButtonST, ParentSeesTheStateAfterTheToggle) {
  RunHost([](HostDialog& host) {
    HWND check = host.check.GetSafeHwnd();
    // Starting from 1, the states the parent sees alternate from 0.
    host.check.MarkChecked(1);
    ClickControl(check);
    ClickControl(check);
    ClickControl(check);
    // Exactly one toggle per click, done before the parent's handler runs.
    EXPECT_EQ(host.statesSeenByParent, (std::vector<int>{0, 1, 0}));
    // Clicking also moves the focus onto the box.
    EXPECT_EQ(::GetFocus(), check);
  });
}

TEST(ButtonST, DoubleClickCountsAsTwoClicks) {
  RunHost([](HostDialog& host) {
    HWND push = host.push.GetSafeHwnd();
    // The second press is sent as WM_LBUTTONDBLCLK; the button treats it as another press, so two
    // commands reach OnPush and none reaches the double-click entry.
    const LPARAM at = MAKELPARAM(10, 10);
    ::SendMessageA(push, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(push, WM_LBUTTONUP, 0, at);
    ::SendMessageA(push, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessageA(push, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(host.clicks, 2);
    EXPECT_EQ(host.doubleClicks, 0);

    HWND check = host.check.GetSafeHwnd();
    ::SendMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(check, WM_LBUTTONUP, 0, at);
    ::SendMessageA(check, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessageA(check, WM_LBUTTONUP, 0, at);
    // The box starts unchecked here, so its two clicks take it to 1 and back to 0.
    EXPECT_EQ(host.statesSeenByParent, (std::vector<int>{1, 0}));
  });
}

TEST(ButtonST, HoldingAnUncheckedBoxShowsTheInIconUntilRelease) {
  RunHost([](HostDialog& host) {
    HWND check = host.check.GetSafeHwnd();
    host.check.AssignIcons(MakeSolidIcon(14, 14, kInColour), MakeSolidIcon(14, 14, kOutColour));
    EXPECT_TRUE(Shows(CaptureFace(check), kOutColour));
    ::SendMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    const ScreenCapture held = CaptureFace(check);
    EXPECT_TRUE(Shows(held, kInColour));
    EXPECT_FALSE(Shows(held, kOutColour));
    // Released outside the box: no click, and the box is unchecked again.
    ::SendMessageA(check, WM_LBUTTONUP, 0, MAKELPARAM(-20, -20));
    EXPECT_TRUE(host.statesSeenByParent.empty());
    EXPECT_EQ(host.check.checkState, 0);
    EXPECT_TRUE(Shows(CaptureFace(check), kOutColour));
  });
}

// Screen coordinates for SetCursorPos; CentreInClient gives the same point in client coordinates
// for a WM_MOUSEMOVE lParam, so the real pointer agrees with the move that is sent.
POINT CentreOnScreen(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LPARAM CentreInClient(HWND control) {
  RECT r;
  ::GetClientRect(control, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

TEST(ButtonST, HoverLightsPushButtonsOnly) {
  RunHost([](HostDialog& host) {
    HWND push = host.push.GetSafeHwnd();
    HWND check = host.check.GetSafeHwnd();
    host.push.AssignIcons(MakeSolidIcon(40, 20, kInColour), MakeSolidIcon(40, 20, kOutColour));
    host.check.AssignIcons(MakeSolidIcon(14, 14, kInColour), MakeSolidIcon(14, 14, kOutColour));

    // A press dragged in from outside does not light the button up.
    POINT centre = CentreOnScreen(push);
    ::SetCursorPos(centre.x, centre.y);
    ::SendMessageA(push, WM_MOUSEMOVE, MK_LBUTTON, CentreInClient(push));
    EXPECT_FALSE(host.push.hovered());

    ::SendMessageA(push, WM_MOUSEMOVE, 0, CentreInClient(push));
    EXPECT_TRUE(host.push.hovered());
    // A hovered push button shows its in icon; leaving brings back the out icon.
    EXPECT_TRUE(Shows(CaptureFace(push), kInColour));
    ::SendMessageA(push, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(host.push.hovered());
    EXPECT_TRUE(Shows(CaptureFace(push), kOutColour));

    centre = CentreOnScreen(check);
    ::SetCursorPos(centre.x, centre.y);
    ::SendMessageA(check, WM_MOUSEMOVE, 0, CentreInClient(check));
    EXPECT_TRUE(host.check.hovered());
    const ScreenCapture face = CaptureFace(check);
    // A hovered check box keeps its out icon, matching slot 1 from ChooseIconSlot.
    EXPECT_TRUE(Shows(face, kOutColour));
    EXPECT_FALSE(Shows(face, kInColour));

    // The leave notification that the button asked for ends the hover when the pointer goes.
    ::SetCursorPos(1000, 700);
    // The leave notice only comes once the real pointer has gone, so the test polls for up to
    // 10000 ms rather than checking at once.
    EXPECT_TRUE(WaitUntil([&] { return !host.check.hovered(); }, 10000));
  });
}

TEST(ButtonST, HoverBorderIsRaisedOnHoverAndSunkenWhenPressed) {
  RunHost([](HostDialog& host) {
    HWND small = host.small.GetSafeHwnd();
    host.small.AssignIcons(MakeSolidIcon(8, 8, kInColour), MakeSolidIcon(8, 8, kOutColour));
    host.small.ShowThroughParent();
    RepaintAll(host.GetSafeHwnd());
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);

    // (0, 0) and (15, 15) are the top-left and bottom-right pixels of the 16 x 16 button; with
    // ShowThroughParent they show the host's background while no border is drawn.
    ScreenCapture face = CaptureFace(small);
    EXPECT_EQ(face.At(0, 0), kBackground);
    EXPECT_EQ(face.At(15, 15), kBackground);

    const POINT centre = CentreOnScreen(small);
    ::SetCursorPos(centre.x, centre.y);
    ::SendMessageA(small, WM_MOUSEMOVE, 0, CentreInClient(small));
    face = CaptureFace(small);
    // Raised: light at the top left and dark at the bottom right; pressing swaps the two.
    EXPECT_EQ(face.At(0, 0), light);
    EXPECT_EQ(face.At(15, 15), dark);

    ::SendMessageA(small, BM_SETSTATE, TRUE, 0);
    face = CaptureFace(small);
    EXPECT_EQ(face.At(0, 0), dark);
    EXPECT_EQ(face.At(15, 15), light);

    // Turning the border off while still pressed and hovered leaves the plain background, so the
    // setting overrides both states.
    host.small.SetHoverBorder(false);
    face = CaptureFace(small);
    EXPECT_EQ(face.At(0, 0), kBackground);
    EXPECT_EQ(face.At(15, 15), kBackground);
    ::SendMessageA(small, BM_SETSTATE, FALSE, 0);
  });
}

TEST(ButtonST, TransparentFaceShowsWhatLiesBeneath) {
  RunHost([](HostDialog& host) {
    HWND push = host.push.GetSafeHwnd();
    host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), MakeSolidIcon(20, 10, kOutColour));
    // Opaque: the normal background colour fills the face.
    host.push.SetFaceColour(CButtonST::kNormalBackground, RGB(1, 2, 3));
    RepaintAll(host.GetSafeHwnd());
    // (2, 2) lies outside the centred icon, in the margin the normal background colour fills.
    EXPECT_EQ(CaptureFace(push).At(2, 2), RGB(1, 2, 3));

    // Transparent: the parent's pixels, captured once.
    host.push.ShowThroughParent();
    RepaintAll(host.GetSafeHwnd());
    EXPECT_EQ(CaptureFace(push).At(2, 2), kBackground);
    host.background = RGB(200, 100, 0);
    RepaintAll(host.GetSafeHwnd());
    EXPECT_EQ(CaptureFace(push).At(2, 2), kBackground) << "the capture is reused";

    // A system colour change reaches the button through its dialog and renews the capture.
    ::SendMessageA(host.GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    RepaintAll(host.GetSafeHwnd());
    EXPECT_EQ(CaptureFace(push).At(2, 2), RGB(200, 100, 0));

    // With a background picture the face shows the picture's part under the button, whatever
    // the parent shows on screen.
    ResourcePicture picture;
    {
      // The reference DC is released at the end of this block, once the picture is loaded.
      WindowDc reference(host.GetSafeHwnd());
      ASSERT_EQ(LoadJpegResource(picture, IDR_JPEG_READY, reference.get()), 1);
    }
    host.push.backgroundPicture = &picture;
    host.push.ShowThroughParent();
    RepaintAll(host.GetSafeHwnd());
    const ScreenCapture face = CaptureFace(push);

    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 600, 300);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    RenderResourcePicture(picture, memory);
    // The reference is the picture rendered onto a 600 x 300 surface and cut at the button's own
    // rectangle, 289, 160, 195 x 39.
    const ScreenCapture expected = CaptureDc(memory, 289, 160, 195, 39);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);

    int worst = 0;
    // The 20 x 10 icon centres at (195 - 20) / 2 = 87 and (39 - 10) / 2 = 14, truncated, so x 87
    // to 106 and y 14 to 23 are skipped.
    for (int y = 0; y < 39; ++y)
      for (int x = 0; x < 195; ++x)
        if (x < 87 || x >= 107 || y < 14 || y >= 24)  // outside the centred 20 x 10 icon
          worst = std::max(worst, ColourDistance(face.At(x, y), expected.At(x, y)));
    EXPECT_LE(worst, 2);
    // Cleared before the picture is released, so the button holds no pointer to a released
    // picture.
    host.push.backgroundPicture = nullptr;
    ReleaseResourcePicture(picture);
  });
}

TEST(ButtonST, ColoursAndTheirReset) {
  RunHost([](HostDialog& host) {
    host.check.SetFaceColour(CButtonST::kHoverBackground, RGB(200, 230, 100));
    // The same numbers as LightenedColour: (200, 230, 100) has 25 of headroom and becomes (225,
    // 255, 125).
    host.check.LightenHoverBackground();
    EXPECT_EQ(host.check.GetFaceColour(CButtonST::kHoverBackground), RGB(225, 255, 125));
    host.check.SetFaceColour(CButtonST::kHoverText, RGB(255, 255, 255));
    host.check.SetFaceColour(CButtonST::kNormalText, RGB(254, 254, 254));
    host.check.SetFaceColour(CButtonST::kFocusText, RGB(254, 254, 254));

    ::SendMessageA(host.GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    // A system colour change sets all six colours back to the system button face and text colours,
    // discarding the values set above.
    for (int slot : {CButtonST::kHoverBackground, CButtonST::kNormalBackground, CButtonST::kFocusBackground})
      EXPECT_EQ(host.check.GetFaceColour(slot), ::GetSysColor(COLOR_BTNFACE)) << "slot " << slot;
    for (int slot : {CButtonST::kHoverText, CButtonST::kNormalText, CButtonST::kFocusText})
      EXPECT_EQ(host.check.GetFaceColour(slot), ::GetSysColor(COLOR_BTNTEXT)) << "slot " << slot;
  });
}

TEST(ButtonST, AssignIconsReportsInvalidIconsAndDerivesOutFaces) {
  RunHost([](HostDialog& host) {
    HWND push = host.push.GetSafeHwnd();
    host.push.ShowThroughParent();
    RepaintAll(host.GetSafeHwnd());

    // No out icon: the in icon in every state.
    EXPECT_EQ(host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), nullptr), 0u);
    EXPECT_TRUE(Shows(CaptureFace(push), kInColour));

    EXPECT_EQ(host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), CButtonST::DerivedIcon::Grey), 0u);
    EXPECT_TRUE(Shows(CaptureFace(push), RGB(84, 84, 84)));  // 0.299 * 220 + 0.587 * 20 + 0.114 * 60 = 84.36
    EXPECT_EQ(host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), CButtonST::DerivedIcon::Darker), 0u);
    // Darker takes three quarters of (220, 20, 60), giving (165, 15, 45), as DarkenedColour does
    // in the face tests.
    EXPECT_TRUE(Shows(CaptureFace(push), RGB(165, 15, 45)));

    // A handle that is no icon: result 1 and no icons at all, only the background.
    EXPECT_EQ(host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), reinterpret_cast<HICON>(0x1234)), 1u);
    // After the invalid handle the face shows no icon at all: the background fills all 195 x 39
    // pixels, and the valid in icon passed with it is dropped too.
    ScreenCapture face = CaptureFace(push);
    EXPECT_FALSE(Shows(face, kInColour));
    EXPECT_EQ(Describe(BoundsOf(face, kBackground)), Describe({0, 0, 195, 39}));

    EXPECT_EQ(host.push.AssignIcons(MakeSolidIcon(20, 10, kInColour), MakeSolidIcon(20, 10, kOutColour)), 0u);
    // Two null handles remove the icons just set and still answer 0.
    EXPECT_EQ(host.push.AssignIcons(nullptr, nullptr), 0u);
    face = CaptureFace(push);
    EXPECT_FALSE(Shows(face, kInColour));
    EXPECT_FALSE(Shows(face, kOutColour));
  });
}

TEST(ButtonST, DisablingMovesTheFocusOnAndEndsTheHover) {
  RunHost([](HostDialog& host) {
    HWND push = host.push.GetSafeHwnd();
    const POINT centre = CentreOnScreen(push);
    ::SetCursorPos(centre.x, centre.y);
    ::SendMessageA(push, WM_MOUSEMOVE, 0, CentreInClient(push));
    ::SetFocus(push);
    // An ASSERT, because the rest only means something once the hover has started.
    ASSERT_TRUE(host.push.hovered());
    ::EnableWindow(push, FALSE);
    EXPECT_FALSE(host.push.hovered());
    // The focus moves on to another control: it is neither left on the disabled button nor
    // dropped.
    EXPECT_NE(::GetFocus(), push);
    EXPECT_NE(::GetFocus(), nullptr);
    ::EnableWindow(push, TRUE);
  });
}

}  // namespace
