/*
 * Runs a modal dialog from a resource template and hooks its window into the CWnd message routing
 * at WM_INITDIALOG; from then on messages pass through the class table and fall back to the
 * system's dialog procedure. UpdateData builds one DataExchange and hands it to the overridable
 * DoDataExchange, whose DDX_ helpers move values one way: into the controls in OnInitDialog, and
 * out of them in OnOK before the dialog ends.
 */
#include "framework/dialog.h"

#include <vector>

#include "framework/app.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  OnCommand(IDOK, &CDialog::HandleOk),
  OnCommand(IDCANCEL, &CDialog::HandleCancel),
  OnMessage(WM_SYSCOLORCHANGE, &CDialog::OnSysColorChange),
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

INT_PTR CDialog::DoModal() {
  HWND owner = parent_ ? parent_->GetSafeHwnd() : nullptr;
  // The object pointer travels as the init parameter and comes back to StaticDialogProc as
  // WM_INITDIALOG's lParam; the call returns only once EndDialog has run, with its result.
  return ::DialogBoxParamA(AppInstance(), MAKEINTRESOURCEA(templateId_), owner, &CDialog::StaticDialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(INT_PTR result) {
  // Before WM_INITDIALOG, or once the window is detached, hwnd_ is null and nothing happens.
  if (hwnd_) ::EndDialog(hwnd_, result);
}

bool CDialog::UpdateData(bool saveAndValidate) {
  DataExchange dx(*this, saveAndValidate);
  DoDataExchange(dx);
  return true;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}

void CDialog::DoDataExchange(DataExchange&) {}

void CDialog::OnOK() {
  UpdateData(true);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::OnSysColorChange(WPARAM wParam, LPARAM lParam) {
  // Direct children only: a child dialog passes it on to its own controls.
  for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, WM_SYSCOLORCHANGE, wParam, lParam);
  return Default();
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  // Messages that arrive before WM_INITDIALOG (such as WM_SETFONT) get FALSE, so the dialog
  // manager handles them itself.
  if (message != WM_INITDIALOG) return FALSE;  // after this, the window procedure below handles all
  auto* self = reinterpret_cast<CDialog*>(lParam);
  // Take over the dialog's window procedure; the dialog class's own procedure (which runs the
  // system dialog manager and calls this function) becomes the default handling.
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
  self->Attach(window, previous);
  return self->OnInitDialog();
}

void DDX_Control(DataExchange& dx, int id, CWnd& control) {
  // A control that is already attached is left alone, so a repeated UpdateData does not subclass
  // it twice.
  if (control.GetSafeHwnd()) return;
  control.SubclassDlgItem(id, dx.dialog());
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  HWND item = dx.dialog().GetDlgItem(id);
  if (!item) return;
  int length = ::GetWindowTextLengthA(item);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  // The buffer leaves room for the terminator, and the string takes only what was copied, so a
  // failed read gives "".
  int copied = ::GetWindowTextA(item, buffer.data(), length + 1);
  std::string current(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
  if (dx.saving()) {
    value = current;
  } else if (current != value) {
    ::SetWindowTextA(item, value.c_str());
  }
}
