// CDialog: a modal dialog created from a resource template.
//
// DoModal blocks the calling (user-interface) thread until EndDialog. The dialog window is
// attached to this object from WM_INITDIALOG on, so every later message goes through the class's
// message table; unhandled messages reach the system's dialog procedure.
#pragma once

#include <string>

#include "framework/wnd.h"

class DataExchange;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  // Transfers between members and controls: false pushes the members into the controls.
  bool UpdateData(bool saveAndValidate = true);

 protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);
  virtual void OnOK();
  virtual void OnCancel();

  UINT templateId_;
  CWnd* parent_;

  DECLARE_MESSAGE_MAP()

  void HandleOk() { OnOK(); }
  void HandleCancel() { OnCancel(); }
  // The system tells only top-level windows about colour changes; controls that cache system
  // colours learn of it from their dialog.
  LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// One direction of a data transfer between a dialog's members and its controls.
class DataExchange {
 public:
  DataExchange(CDialog& dialog, bool saveAndValidate) : dialog_(dialog), saving_(saveAndValidate) {}
  CDialog& dialog() const { return dialog_; }
  bool saving() const { return saving_; }

 private:
  CDialog& dialog_;
  bool saving_;
};

// Attaches a control object to dialog item id the first time it is exchanged.
void DDX_Control(DataExchange& dx, int id, CWnd& control);
// Exchanges an item's text. Towards the control, the text is replaced only when it differs, so a
// repeated transfer does not repaint (or flicker) unchanged texts.
void DDX_Text(DataExchange& dx, int id, std::string& value);
