// CDlg_Msg: the installer's own modal message box.
//
// A borderless 302 x 215 popup centred on `anchor` (the main window's client area in screen
// coordinates), in the installer's panel look, with a red title line, a read-only scrolling
// body and image buttons chosen by `kind`:
//   1: one OK face;
//   2: continue and cancel-installation faces;
//   any other value: all three.
// DoModal returns IDOK for OK and continue, IDCANCEL for cancel installation, Escape or the
// system close command. Construct, set the fields, run and destroy on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "controls/button_st.h"
#include "controls/panel_look.h"
#include "framework/dialog.h"
#include "framework/handle.h"

class CDlg_Msg : public CDialog {
 public:
  explicit CDlg_Msg(CWnd* parent = nullptr);

  std::string title;  // GBK
  std::string body;   // GBK
  int32_t kind = 1;
  RECT anchor = {};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  void OnOkButton();
  void OnContinueButton();
  void OnCancelButton();

  // Loaded first and released last: the body is a control of this library.
  UniqueModule richEdit_;
  CButtonST okButton_;
  CButtonST continueButton_;
  CButtonST cancelButton_;
  PanelLook look_;

  DECLARE_MESSAGE_MAP()
};
