/*
 * Builds the agreement window during initialisation. It moves the window to a place derived from
 * `anchor` and has PanelLook make its brushes and fonts and style the title and text. It gives the
 * close button its icons at a fixed spot, then loads the title and agreement text into the fields
 * and pushes them to the controls. Painting and the title's colours go through the same PanelLook,
 * and the close button ends the dialog through OnOK.
 */
#include "controls/dlg_show_protocal.h"

#include "controls/agreement_text.h"
#include "controls/face_layout.h"
#include "framework/system_library.h"
#include "resources/resource.h"

namespace {

constexpr char kAgreementTitle[] = "用户许可协议";

}  // namespace

BEGIN_MESSAGE_MAP(CDlg_ShowProtocal, CDialog)
  OnMessage(WM_PAINT, &CDlg_ShowProtocal::OnPaint),
  OnMessage(WM_CTLCOLORSTATIC, &CDlg_ShowProtocal::OnCtlColorStatic),
  OnCommand(IDC_AGREEMENT_CLOSE, &CDlg_ShowProtocal::OnCloseButton),
END_MESSAGE_MAP()

CDlg_ShowProtocal::CDlg_ShowProtocal(CWnd* parent)
    : CDialog(IDD_AGREEMENT, parent), richEdit_(LoadSystemLibrary("riched20.dll")) {}

void CDlg_ShowProtocal::DoDataExchange(DataExchange& dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_AGREEMENT_CLOSE, closeButton_);
  DDX_Text(dx, IDC_AGREEMENT_TITLE, agreementTitle);
  DDX_Text(dx, IDC_AGREEMENT_TEXT, agreementText);
}

void CDlg_ShowProtocal::PlaceItem(int id, int x, int y, int width, int height) const {
  ::MoveWindow(GetDlgItem(id), x, y, width, height, TRUE);
}

BOOL CDlg_ShowProtocal::OnInitDialog() {
  CDialog::OnInitDialog();

  // Centred across the anchor and 25 pixels below its top, see AgreementDialogOrigin.
  const FacePoint origin = AgreementDialogOrigin({anchor.left, anchor.top, anchor.right, anchor.bottom});
  ::MoveWindow(hwnd_, origin.x, origin.y, kAgreementDialogWidth, kAgreementDialogHeight, TRUE);

  look_.CreateBrushes();

  // Its hover border stays: raised under the mouse, sunken while pressed.
  closeButton_.AssignIcons(LoadButtonIcon(IDI_AGREEMENT_CLOSE_IN), LoadButtonIcon(IDI_AGREEMENT_CLOSE_OUT));
  // At 16 x 16 and x 527, the button leaves 9 pixels to the right edge of the 552-wide window.
  PlaceItem(IDC_AGREEMENT_CLOSE, 527, 8, 16, 16);
  closeButton_.ShowThroughParent();

  agreementTitle = kAgreementTitle;
  PlaceItem(IDC_AGREEMENT_TITLE, 25, 30, 502, 20);

  look_.CreateFonts();
  look_.StyleTitle(GetDlgItem(IDC_AGREEMENT_TITLE));

  // Formatted while still empty: the text set below takes the format of the empty paragraph.
  HWND text = GetDlgItem(IDC_AGREEMENT_TEXT);
  PanelLook::SetBodyParagraphFormat(text);
  look_.StyleBody(text);
  PlaceItem(IDC_AGREEMENT_TEXT, 20, 50, 522, 180);

  agreementText = AgreementText();
  // Copies both fields into their controls through DoDataExchange; the assignments above appear
  // only after this.
  UpdateData(false);
  return TRUE;  // the system focuses the first visible tab stop
}

LRESULT CDlg_ShowProtocal::OnPaint(WPARAM, LPARAM) {
  look_.Paint(hwnd_);
  return 0;
}

LRESULT CDlg_ShowProtocal::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Default();
  // Every other static gets the default answer; only the title gets the look's colours.
  if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_AGREEMENT_TITLE) return result;
  return look_.ColourTitle(reinterpret_cast<HDC>(wParam));
}

void CDlg_ShowProtocal::OnCloseButton() { OnOK(); }
