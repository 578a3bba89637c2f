// The message dialog and the agreement dialog, run modally and driven through their controls.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/agreement_text.h"
#include "support/dialog_driver.h"
#include "controls/dlg_msg.h"
#include "controls/dlg_show_protocal.h"
#include "resources/resource.h"
#include "support/ui_test_support.h"

namespace {

// The main window's 600 x 300 client area at screen position (100, 100).
constexpr RECT kMainClient = {100, 100, 700, 400};
// These are the expected colours of the outer frame and of the grey panel inside it; both are
// compared exactly with captured pixels.
constexpr COLORREF kFrame = RGB(254, 202, 103);
constexpr COLORREF kPanel = RGB(238, 238, 238);
constexpr char kQuitQuestion[] = "尊敬的用户,当前系统正在执行安装,你确定要退出安装操作么?";

RECT ScreenRect(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return r;
}

// Both corners are mapped into the parent's client coordinates, the frame in which the tests state
// where controls sit.
RECT RectInParent(HWND control) {
  RECT r = ScreenRect(control);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A failed comparison then reads as origin and size: {249, 142, 551, 357} becomes "(249, 142) 302
// x 215".
std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
         " x " + std::to_string(r.bottom - r.top);
}

// The key is posted rather than sent, so it passes through the dialog's message loop like a real
// press; the lParam carries a repeat count of 1 and Escape's scan code 1.
void PressEscape(HWND dialog) {
  HWND focus = ::GetFocus();
  ::PostMessageA(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
}

// This sends the same command as the title bar's close button; both tests that use it expect
// IDCANCEL.
void CloseFromSystemMenu(HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

void Click(HWND dialog, int id) { ClickControl(::GetDlgItem(dialog, id)); }

// Returns the end code that RunModal reports once the scenario has driven the dialog; kMainClient
// is the rectangle the dialog centres on.
INT_PTR RunMessage(int kind, const std::string& body, const std::function<void(HWND)>& scenario) {
  CDlg_Msg message;
  message.title = "系统提示";
  message.body = body;
  message.kind = kind;
  message.anchor = kMainClient;
  return RunModal(message, scenario);
}

// A 10-character control gets a 56-byte buffer; the resize then keeps only the bytes that
// GetWindowTextA copied.
std::string FullText(HWND control) {
  // A rich edit may count characters rather than bytes; make room for two bytes each and a
  // line break widened to two.
  std::string text(static_cast<size_t>(::GetWindowTextLengthA(control)) * 4 + 16, '\0');
  text.resize(static_cast<size_t>(::GetWindowTextA(control, &text[0], static_cast<int>(text.size()))));
  return text;
}

// The rich edit's text with its paragraph ends written as the single line feeds they were given.
std::string PlainText(HWND control) {
  const std::string text = FullText(control);
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR followed by LF is dropped and the LF is kept on the next pass, while a lone CR becomes
    // LF: "a\r\nb\rc" gives "a\nb\nc".
    if (text[i] != '\r') {
      plain += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      plain += '\n';
    }
  }
  return plain;
}

// Moving the caret to the position makes EM_GETPARAFORMAT report the paragraph holding it; the
// selection is left there.
PARAFORMAT2 ParagraphFormatAt(HWND richEdit, int position) {
  ::SendMessageA(richEdit, EM_SETSEL, position, position);
  PARAFORMAT2 format = {};
  format.cbSize = sizeof format;
  ::SendMessageA(richEdit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
  return format;
}

// All values are in twips: the first line starts 400 in and, with the -400 offset, later lines
// start at 0; rule 4 makes the 300-twip line spacing exact.
void ExpectBodyParagraphFormat(HWND richEdit, int position) {
  const PARAFORMAT2 format = ParagraphFormatAt(richEdit, position);
  EXPECT_EQ(format.dxStartIndent, 400);
  EXPECT_EQ(format.dxOffset, -400);
  EXPECT_EQ(format.dySpaceAfter, 0);
  EXPECT_EQ(format.dyLineSpacing, 300);
  EXPECT_EQ(format.bLineSpacingRule, 4);
}

// The rich edit's default character format; a rich edit does not answer WM_GETFONT.
CHARFORMAT2A CharFormatOf(HWND richEdit) {
  CHARFORMAT2A format = {};
  format.cbSize = sizeof format;
  ::SendMessageA(richEdit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  return format;
}

void ExpectBodyFont(HWND richEdit) {
  const CHARFORMAT2A format = CharFormatOf(richEdit);
  EXPECT_STREQ(format.szFaceName, "宋体");
  EXPECT_FALSE(format.dwEffects & CFE_BOLD);
}

// WM_GETFONT returns null for a control left on the system font; GetObjectA then fails and the
// zeroed LOGFONT comes back.
LOGFONTA FontOf(HWND control) {
  LOGFONTA font = {};
  ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// Opens at the top, scrolls down a page, takes no typing.
void ExpectScrollsAndStaysReadOnly(HWND richEdit) {
  // The text must be longer than one page of the control, or the page-down leaves the first
  // visible line at 0.
  EXPECT_EQ(::SendMessageA(richEdit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "does not open at the top";
  ::SendMessageA(richEdit, EM_SCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(::SendMessageA(richEdit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the text does not scroll";
  // Typing and Delete go straight to the control, so text left unchanged shows that it refuses
  // input.
  const std::string before = FullText(richEdit);
  ::SendMessageA(richEdit, WM_CHAR, 'x', 0);
  ::SendMessageA(richEdit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(FullText(richEdit), before) << "the text can be edited";
}

// Kind 1 shows only OK, kind 2 continue and cancel, and kind 3 all three. 302 x 215 at (249, 142)
// centres the box on kMainClient: 400 - 151 = 249 and 250 - 107.5 = 142.5, rounded down.
TEST(MessageDialog, IsCentredOnTheMainWindowWithTheFacesOfItsKind) {
  struct Case {
    int kind;
    bool okShown, continueShown, cancelShown;
  };
  const Case cases[] = {{1, true, false, false}, {2, false, true, true}, {3, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    const INT_PTR result = RunMessage(c.kind, kQuitQuestion, [&](HWND dialog) {
      EXPECT_EQ(Describe(ScreenRect(dialog)), Describe({249, 142, 249 + 302, 142 + 215}));
      EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_OK)) != 0, c.okShown);
      EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_CONTINUE)) != 0, c.continueShown);
      EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dialog, IDC_MSG_CANCEL)) != 0, c.cancelShown);
      EXPECT_EQ(DialogItemText(dialog, IDC_MSG_TITLE), "系统提示");
      EXPECT_EQ(DialogItemText(dialog, IDC_MSG_BODY), kQuitQuestion);
      // The answer that changes nothing has the focus, not the body.
      EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, c.kind == 2 ? IDC_MSG_CONTINUE : IDC_MSG_OK));
      PressEscape(dialog);
    });
    // Escape ends every kind with IDCANCEL, kind 1 too, although it shows no cancel face.
    EXPECT_EQ(result, IDCANCEL);
  }
}

TEST(MessageDialog, EachWayOutGivesItsResult) {
  struct Case {
    const char* name;
    int kind;
    std::function<void(HWND)> answer;
    INT_PTR result;
  };
  // Continue counts as IDOK, like OK, while the cancel face, Escape and the system close all give
  // IDCANCEL.
  const Case cases[] = {
      {"OK", 1, [](HWND d) { Click(d, IDC_MSG_OK); }, IDOK},
      {"continue", 2, [](HWND d) { Click(d, IDC_MSG_CONTINUE); }, IDOK},
      {"cancel installation", 2, [](HWND d) { Click(d, IDC_MSG_CANCEL); }, IDCANCEL},
      {"Escape with two faces", 2, PressEscape, IDCANCEL},
      {"Escape with one face", 1, PressEscape, IDCANCEL},
      {"system close", 2, CloseFromSystemMenu, IDCANCEL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunMessage(c.kind, "尊敬的用户,安装目录下操作失败,权限不足,请确认后重试!", c.answer), c.result) << c.name;
  }
}

TEST(MessageDialog, LooksLikeTheInstaller) {
  RunMessage(2, kQuitQuestion, [](HWND dialog) {
    SaveScreenshot(dialog, "message-box");
    HDC dc = ::GetDC(dialog);
    // The capture covers the dialog's full 302 x 215, so the frame points lie on its very edges.
    const ScreenCapture c = CaptureDc(dc, 0, 0, 302, 215);
    ::ReleaseDC(dialog, dc);
    // The left frame reaches 3 pixels in, and the panel starts 4 pixels in from the top left.
    for (POINT p : {POINT{0, 0}, POINT{3, 100}, POINT{301, 214}, POINT{150, 212}})
      EXPECT_EQ(c.At(p.x, p.y), kFrame) << "frame at " << p.x << ", " << p.y;
    for (POINT p : {POINT{4, 4}, POINT{297, 210}, POINT{150, 205}})
      EXPECT_EQ(c.At(p.x, p.y), kPanel) << "panel at " << p.x << ", " << p.y;

    // A red bold title straight on the panel: every pixel of the title control is either the
    // panel's grey or (anti-aliased) red text.
    HWND title = ::GetDlgItem(dialog, IDC_MSG_TITLE);
    const RECT t = RectInParent(title);
    int red = 0;
    int other = 0;
    for (int y = t.top; y < t.bottom; ++y) {
      for (int x = t.left; x < t.right; ++x) {
        const COLORREF pixel = c.At(x, y);
        // A pixel passes if it is grey or red-tinted: anti-aliased red over the grey panel keeps
        // green equal to blue, with red on top. Strong red needs R above 200 and G below 80.
        const bool reddish = GetRValue(pixel) >= GetGValue(pixel) && GetGValue(pixel) == GetBValue(pixel);
        if (pixel == kPanel) continue;
        if (GetRValue(pixel) > 200 && GetGValue(pixel) < 80) ++red;
        if (!reddish) ++other;
      }
    }
    EXPECT_GT(red, 20) << "no red title text";
    EXPECT_EQ(other, 0) << "the title is not drawn straight on the panel";
    // 17 is the font's height in logical units and 700 is FW_BOLD.
    EXPECT_EQ(FontOf(title).lfHeight, 17);
    EXPECT_EQ(FontOf(title).lfWeight, 700);

    HWND body = ::GetDlgItem(dialog, IDC_MSG_BODY);
    ExpectBodyFont(body);
    ExpectBodyParagraphFormat(body, 0);

    // Whole 78 x 28 faces: their rounded corners show the panel, their middle the face.
    for (int id : {IDC_MSG_CONTINUE, IDC_MSG_CANCEL}) {
      const RECT b = RectInParent(::GetDlgItem(dialog, id));
      EXPECT_EQ(b.right - b.left, 78) << "face " << id;
      EXPECT_EQ(b.bottom - b.top, 28) << "face " << id;
      EXPECT_EQ(c.At(b.left, b.top), kPanel) << "face " << id;
      EXPECT_EQ(c.At(b.right - 1, b.bottom - 1), kPanel) << "face " << id;
      EXPECT_NE(c.At((b.left + b.right) / 2, (b.top + b.bottom) / 2), kPanel) << "face " << id;
    }
    // Continue ends the dialog; EachWayOutGivesItsResult shows that it returns IDOK.
    Click(dialog, IDC_MSG_CONTINUE);
  });
}

TEST(MessageDialog, LongBodyScrollsButCannotBeEdited) {
  std::string body;
  // Thirty lines, each ending in a line feed, are more than the body shows at once, so it has to
  // scroll.
  for (int line = 1; line <= 30; ++line) body += "第" + std::to_string(line) + "行说明文字。\n";
  RunMessage(1, body, [](HWND dialog) {
    ExpectScrollsAndStaysReadOnly(::GetDlgItem(dialog, IDC_MSG_BODY));
    Click(dialog, IDC_MSG_OK);
  });
}

// The dialog object is handed to the scenario too, so tests can read its agreementTitle and
// agreementText.
INT_PTR RunAgreement(const std::function<void(HWND, CDlg_ShowProtocal&)>& scenario) {
  CDlg_ShowProtocal agreement;
  agreement.anchor = kMainClient;
  return RunModal(agreement, [&](HWND dialog) { scenario(dialog, agreement); });
}

TEST(AgreementDialog, SitsOverTheMainWindowWithItsControlsInPlace) {
  const INT_PTR result = RunAgreement([](HWND dialog, CDlg_ShowProtocal&) {
    // 552 x 250 is centred on the 600 x 300 client: 100 + (600 - 552) / 2 = 124 and 100 + (300 -
    // 250) / 2 = 125.
    EXPECT_EQ(Describe(ScreenRect(dialog)), Describe({124, 125, 124 + 552, 125 + 250}));
    EXPECT_EQ(Describe(RectInParent(::GetDlgItem(dialog, IDC_AGREEMENT_CLOSE))), Describe({527, 8, 543, 24}));
    EXPECT_EQ(Describe(RectInParent(::GetDlgItem(dialog, IDC_AGREEMENT_TITLE))), Describe({25, 30, 527, 50}));
    EXPECT_EQ(Describe(RectInParent(::GetDlgItem(dialog, IDC_AGREEMENT_TEXT))), Describe({20, 50, 542, 230}));
    SaveScreenshot(dialog, "agreement");
    Click(dialog, IDC_AGREEMENT_CLOSE);
  });
  // The close button ends the agreement with IDOK, while Escape and the system close give
  // IDCANCEL.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(RunAgreement([](HWND dialog, CDlg_ShowProtocal&) { PressEscape(dialog); }), IDCANCEL);
  EXPECT_EQ(RunAgreement([](HWND dialog, CDlg_ShowProtocal&) { CloseFromSystemMenu(dialog); }), IDCANCEL);
}

TEST(AgreementDialog, ShowsTheWholeAgreement) {
  RunAgreement([](HWND dialog, CDlg_ShowProtocal& agreement) {
    EXPECT_EQ(agreement.agreementTitle, "用户许可协议");
    EXPECT_EQ(DialogItemText(dialog, IDC_AGREEMENT_TITLE), "用户许可协议");

    const std::string& text = agreement.agreementText;
    EXPECT_EQ(text, AgreementText());
    EXPECT_EQ(text.size(), 4072u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Each heading is searched for after the previous one, so all 12 must appear in order. Every
    // heading after the first follows a blank line (section 2 is "\n\n2. "), and the first one
    // starts the text.
    size_t from = 0;
    for (int section = 1; section <= 12; ++section) {
      const std::string heading = (section == 1 ? "" : "\n\n") + std::to_string(section) + ". ";
      const size_t at = text.find(heading, from);
      ASSERT_NE(at, std::string::npos) << "heading " << section;
      if (section == 1) {
        EXPECT_EQ(at, 0u);
      }
      from = at + heading.size();
    }

    HWND body = ::GetDlgItem(dialog, IDC_AGREEMENT_TEXT);
    ExpectScrollsAndStaysReadOnly(body);
    // PlainText turns the control's paragraph ends back into line feeds, so the shown text must
    // match the stored text byte for byte.
    EXPECT_EQ(PlainText(body), text);
    ExpectBodyFont(body);
    // The format was set while the control was empty; every paragraph took it.
    ExpectBodyParagraphFormat(body, 0);
    // Two before the text's length lies in the last paragraph, so this checks the far end of the
    // text.
    ExpectBodyParagraphFormat(body, static_cast<int>(::SendMessageA(body, WM_GETTEXTLENGTH, 0, 0)) - 2);
    Click(dialog, IDC_AGREEMENT_CLOSE);
  });
}

TEST(AgreementDialog, CloseButtonKeepsItsHoverBorder) {
  RunAgreement([](HWND dialog, CDlg_ShowProtocal&) {
    HWND close = ::GetDlgItem(dialog, IDC_AGREEMENT_CLOSE);
    // The real pointer is put over the button's centre, and the button is sent the move at (8, 8),
    // the middle of its 16 x 16 face.
    RECT r = ScreenRect(close);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageA(close, WM_MOUSEMOVE, 0, MAKELPARAM(8, 8));
    FlushPaint(dialog);
    HDC dc = ::GetDC(close);
    const ScreenCapture face = CaptureDc(dc, 0, 0, 16, 16);
    ::ReleaseDC(close, dc);
    // A highlight at the top-left pixel and a shadow at the bottom-right one form the raised
    // border of a hovered button.
    EXPECT_EQ(face.At(0, 0), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(face.At(15, 15), ::GetSysColor(COLOR_BTNSHADOW));
    ::SetCursorPos(1000, 700);
    Click(dialog, IDC_AGREEMENT_CLOSE);
  });
}

}  // namespace
