// The framework's dispatch on a real dialog: message tables, reflection order and data exchange.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "resources/resource.h"
#include "support/dialog_driver.h"

namespace {

std::vector<std::string> events;

class ProbeButton : public CWnd {
 private:
  void OnClicked() { events.push_back("child click"); }
  LRESULT OnColour(WPARAM, LPARAM) {
    events.push_back("child colour");
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeButton, CWnd)
  OnReflectedCommand(BN_CLICKED, &ProbeButton::OnClicked),
  OnReflected(WM_CTLCOLORBTN, &ProbeButton::OnColour),
END_MESSAGE_MAP()

// A plain attached control without a table of its own.
class PlainControl : public CWnd {};

// Counts the texts set on it, by data exchange or anyone else.
class TextCounter : public CWnd {
 public:
  int setTextCount = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) ++setTextCount;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(IDD_INSTAL_DIALOG) {}

  ProbeButton button;  // control 1003
  PlainControl plain;  // control 1001
  TextCounter labelControl;  // static 1012
  std::string label;         // its text, exchanged
  HBRUSH parentBrush = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));

 protected:
  void DoDataExchange(DataExchange& dx) override {
    DDX_Control(dx, 1003, button);
    DDX_Control(dx, 1001, plain);
    DDX_Control(dx, 1012, labelControl);
    DDX_Text(dx, 1012, label);
  }

 private:
  void OnButton() { events.push_back("parent command"); }
  LRESULT OnColour(WPARAM, LPARAM) {
    events.push_back("parent colour");
    return reinterpret_cast<LRESULT>(parentBrush);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
  OnCommand(1003, &ProbeDialog::OnButton),
  OnMessage(WM_CTLCOLORBTN, &ProbeDialog::OnColour),
END_MESSAGE_MAP()

void RunProbe(const std::function<void(ProbeDialog&)>& scenario) {
  events.clear();
  ProbeDialog dialog;
  ASSERT_EQ(RunModal(dialog,
                     [&](HWND window) {
                       scenario(dialog);
                       ::EndDialog(window, IDOK);
                     }),
            IDOK);
}

TEST(Framework, AClickReachesTheControlFirstAndThenTheParent) {
  RunProbe([](ProbeDialog& dialog) {
    events.clear();
    ::SendMessageA(dialog.GetDlgItem(1003), BM_CLICK, 0, 0);
    std::vector<std::string> commands;  // the click repaints the button, which asks for colours too
    for (const std::string& e : events)
      if (e.find("colour") == std::string::npos) commands.push_back(e);
    EXPECT_EQ(commands, (std::vector<std::string>{"child click", "parent command"}));
  });
}

TEST(Framework, ColourQueriesGoToTheControlWhenItAnswers) {
  RunProbe([](ProbeDialog& dialog) {
    HDC dc = ::GetDC(dialog.GetSafeHwnd());
    events.clear();  // painting asks for colours too
    LRESULT answered = ::SendMessageA(dialog.GetSafeHwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(dialog.GetDlgItem(1003)));
    EXPECT_EQ(answered, reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(events, (std::vector<std::string>{"child colour"}));

    // A control without its own handler leaves the question to the parent's table.
    events.clear();
    answered = ::SendMessageA(dialog.GetSafeHwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(dialog.GetDlgItem(1001)));
    EXPECT_EQ(answered, reinterpret_cast<LRESULT>(dialog.parentBrush));
    EXPECT_EQ(events, (std::vector<std::string>{"parent colour"}));
    ::ReleaseDC(dialog.GetSafeHwnd(), dc);
  });
}

TEST(Framework, DataExchangeSetsOnlyChangedTexts) {
  RunProbe([](ProbeDialog& dialog) {
    HWND label = dialog.GetDlgItem(1012);
    // The first transfer ran before any text was set: the template's placeholder is gone.
    char text[64] = {};
    ::GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "");

    dialog.labelControl.setTextCount = 0;
    dialog.label = "安装进度:";
    dialog.UpdateData(false);
    ::GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "安装进度:");
    EXPECT_EQ(dialog.labelControl.setTextCount, 1);

    // An unchanged text is not set again (no repaint, no flicker).
    dialog.UpdateData(false);
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.labelControl.setTextCount, 1);
    dialog.label = "";
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.labelControl.setTextCount, 2);
  });
}

TEST(Framework, AttachedObjectsAreFoundByHandleAndLetGoOnDestruction) {
  HWND buttonWindow = nullptr;
  ProbeButton* seen = nullptr;
  {
    ProbeDialog dialog;
    ASSERT_EQ(RunModal(dialog,
                       [&](HWND window) {
                         buttonWindow = dialog.GetDlgItem(1003);
                         seen = static_cast<ProbeButton*>(CWnd::FromHandle(buttonWindow));
                         ::EndDialog(window, IDOK);
                       }),
              IDOK);
    EXPECT_EQ(seen, &dialog.button);
    // The dialog window is gone; the objects no longer claim a window.
    EXPECT_EQ(dialog.button.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  }
  EXPECT_FALSE(::IsWindow(buttonWindow));
}

}  // namespace
