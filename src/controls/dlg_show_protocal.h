// CDlg_ShowProtocal: the user licence agreement window.
//
// A borderless 552 x 250 popup over the main window (`anchor`, its client area in screen
// coordinates), in the installer's panel look: a red title, the whole agreement in a read-only
// scrolling rich edit, and a small close button at the top right. The close button ends it
// with IDOK, Escape or the system close command with IDCANCEL; callers ignore the result. The
// agreement is rebuilt each time the window opens. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "controls/button_st.h"
#include "controls/panel_look.h"
#include "framework/dialog.h"
#include "framework/handle.h"

class CDlg_ShowProtocal : public CDialog {
 public:
  explicit CDlg_ShowProtocal(CWnd* parent = nullptr);

  RECT anchor = {};
  std::string agreementTitle;  // GBK, set by the initialisation
  std::string agreementText;   // GBK, set by the initialisation

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  void OnCloseButton();
  void PlaceItem(int id, int x, int y, int width, int height) const;

  // Loaded first and released last: the text is a control of this library.
  UniqueModule richEdit_;
  CButtonST closeButton_;
  PanelLook look_;

  DECLARE_MESSAGE_MAP()
};
