#include "controls/dlg_msg.h"

#include "controls/face_layout.h"
#include "framework/system_library.h"
#include "resources/resource.h"

namespace {

// The faces are drawn 78 x 28; the template's buttons follow the dialog font's metrics.
constexpr int kFaceWidth = 78;
constexpr int kFaceHeight = 28;

void ShowItem(HWND dialog, int id, bool visible) {
  ::ShowWindow(::GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

// Sizes a face button to its picture around the centre the template gives it, so that no font
// metrics can clip the face's rounded corners.
void FitToFace(HWND dialog, int id) {
  HWND button = ::GetDlgItem(dialog, id);
  RECT r;
  ::GetWindowRect(button, &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  const int centreX = (r.left + r.right) / 2;
  const int centreY = (r.top + r.bottom) / 2;
  ::MoveWindow(button, centreX - kFaceWidth / 2, centreY - kFaceHeight / 2, kFaceWidth, kFaceHeight, TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlg_Msg, CDialog)
  OnMessage(WM_PAINT, &CDlg_Msg::OnPaint),
  OnMessage(WM_CTLCOLORSTATIC, &CDlg_Msg::OnCtlColorStatic),
  OnCommand(IDC_MSG_OK, &CDlg_Msg::OnOkButton),
  OnCommand(IDC_MSG_CONTINUE, &CDlg_Msg::OnContinueButton),
  OnCommand(IDC_MSG_CANCEL, &CDlg_Msg::OnCancelButton),
END_MESSAGE_MAP()

CDlg_Msg::CDlg_Msg(CWnd* parent) : CDialog(IDD_MESSAGE, parent), richEdit_(LoadSystemLibrary("riched20.dll")) {}

void CDlg_Msg::DoDataExchange(DataExchange& dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_MSG_TITLE, title);
  DDX_Text(dx, IDC_MSG_BODY, body);
  DDX_Control(dx, IDC_MSG_OK, okButton_);
  DDX_Control(dx, IDC_MSG_CONTINUE, continueButton_);
  DDX_Control(dx, IDC_MSG_CANCEL, cancelButton_);
}

BOOL CDlg_Msg::OnInitDialog() {
  CDialog::OnInitDialog();

  const FacePoint origin = MessageDialogOrigin({anchor.left, anchor.top, anchor.right, anchor.bottom});
  ::MoveWindow(hwnd_, origin.x, origin.y, kMessageDialogWidth, kMessageDialogHeight, TRUE);

  look_.CreateBrushes();
  look_.CreateFonts();
  look_.StyleTitle(GetDlgItem(IDC_MSG_TITLE));

  // The format applies to the selection: take in the whole body, then put the caret back at its
  // beginning so that a long body opens at its first line.
  HWND bodyControl = GetDlgItem(IDC_MSG_BODY);
  ::SendMessageA(bodyControl, EM_SETSEL, 0, -1);
  PanelLook::SetBodyParagraphFormat(bodyControl);
  ::SendMessageA(bodyControl, EM_SETSEL, 0, 0);
  look_.StyleBody(bodyControl);

  struct Face {
    CButtonST& button;
    int inIcon;
    int outIcon;
  };
  const Face faces[] = {
      {okButton_, IDI_MSG_OK_IN, IDI_MSG_OK_OUT},
      {continueButton_, IDI_MSG_CONTINUE_IN, IDI_MSG_CONTINUE_OUT},
      {cancelButton_, IDI_MSG_CANCEL_IN, IDI_MSG_CANCEL_OUT},
  };
  for (const Face& face : faces) {
    face.button.AssignIcons(LoadButtonIcon(face.inIcon), LoadButtonIcon(face.outIcon));
    FitToFace(hwnd_, ::GetDlgCtrlID(face.button.GetSafeHwnd()));
    face.button.ShowThroughParent();
    face.button.SetHoverBorder(false);
  }

  if (kind == 1) {
    ShowItem(hwnd_, IDC_MSG_CONTINUE, false);
    ShowItem(hwnd_, IDC_MSG_CANCEL, false);
    ShowItem(hwnd_, IDC_MSG_OK, true);
  } else if (kind == 2) {
    ShowItem(hwnd_, IDC_MSG_CONTINUE, true);
    ShowItem(hwnd_, IDC_MSG_CANCEL, true);
    ShowItem(hwnd_, IDC_MSG_OK, false);
  }

  // The answer that changes nothing gets the focus, as in a system message box. Left to the
  // dialog manager, the focus would go to the body, which then comes up with all its text
  // selected and, when long, scrolled to its end.
  ::SetFocus(GetDlgItem(kind == 2 ? IDC_MSG_CONTINUE : IDC_MSG_OK));
  return FALSE;
}

LRESULT CDlg_Msg::OnPaint(WPARAM, LPARAM) {
  look_.Paint(hwnd_);
  return 0;
}

LRESULT CDlg_Msg::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Default();
  if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_MSG_TITLE) return result;
  return look_.ColourTitle(reinterpret_cast<HDC>(wParam));
}

void CDlg_Msg::OnOkButton() { OnOK(); }

void CDlg_Msg::OnContinueButton() { OnOK(); }

void CDlg_Msg::OnCancelButton() { OnCancel(); }
