#include "app/instal_dlg.h"

#include <cstdio>
#include <utility>

#include "app/progress_bar.h"
#include "app/instal_dlg_internal.h"
#include "app/instance_mutex.h"
#include "log/install_log.h"
#include "framework/app.h"
#include "framework/system_library.h"
#include "resources/resource.h"
#include "system/install_dir.h"
#include "system/product_id.h"
#include "system/running_instances.h"
#include "telemetry/device_id.h"

namespace {

constexpr char kCaption[] = "Zentrix Instal";
constexpr char kAlreadyRunning[] = "已有一个安装程序正在运行";
constexpr char kInstallLabel[] = "安装到:";
constexpr char kProgressLabel[] = "安装进度:";

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNearWhite = RGB(254, 254, 254);
constexpr COLORREF kProgressGreen = RGB(128, 173, 22);

constexpr RECT kProgressBarRect = {200, 277, 400, 283};
// Long enough for a slow statistics host: each of the report's two requests answers within its
// own 10 s time-outs or fails, and a silent host fails each after 10 s. Meanwhile the hidden
// process holds nothing that a new installer needs.
constexpr DWORD kCompletionReportGraceMs = 30000;
constexpr float kSpinnerCentreX = 300.0f;
constexpr float kSpinnerCentreY = 125.0f;

// Hidden or shown per page; the custom-install controls are never hidden, only outside the window.
void SetVisible(HWND dialog, int id, bool visible) {
  ::ShowWindow(::GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

// A disabled skinned button hands the keyboard focus on to the next tab stop, which may be a
// control outside the window; whoever held the focus keeps it.
void EnableKeepingFocus(HWND dialog, int id, bool enabled) {
  HWND control = ::GetDlgItem(dialog, id);
  HWND focus = ::GetFocus();
  ::EnableWindow(control, enabled);
  if (::GetFocus() != focus) ::SetFocus(focus == control ? dialog : focus);
}

bool IsTransparentStatic(int id) {
  return id == IDC_PROGRESS_LABEL || id == IDC_PROGRESS_TEXT || id == IDC_STATUS;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInstalDlg, CDialog)
  OnMessage(WM_PAINT, &CInstalDlg::OnPaint),
  OnMessage(WM_QUERYDRAGICON, &CInstalDlg::OnQueryDragIcon),
  OnMessage(WM_CTLCOLORSTATIC, &CInstalDlg::OnCtlColor),
  OnMessage(WM_TIMER, &CInstalDlg::OnTimer),
  OnMessage(WM_LBUTTONDOWN, &CInstalDlg::OnLButtonDown),
  OnCommand(IDC_MINIMIZE, &CInstalDlg::OnMinimize),
  OnCommand(IDC_CLOSE, &CInstalDlg::OnCloseButton),
  OnCommand(IDC_INSTALL, &CInstalDlg::OnInstall),
  OnCommand(IDC_CUSTOM, &CInstalDlg::OnCustomInstall),
  OnCommand(IDC_BROWSE, &CInstalDlg::OnBrowse),
  OnCommand(IDC_LAUNCH, &CInstalDlg::OnLaunch),
  OnCommand(IDC_AGREE, &CInstalDlg::OnAgreeChanged),
  OnCommand(IDC_LICENCE, &CInstalDlg::OnLicenceButton),
  OnMessage(WM_ERASEBKGND, &CInstalDlg::OnEraseBkgnd),
  OnMessage(WM_DESTROY, &CInstalDlg::OnDestroy),
END_MESSAGE_MAP()

CInstalDlg::CInstalDlg(CWnd* parent)
    : CDialog(IDD_INSTAL_DIALOG, parent),
      phase_(std::make_shared<DownloadPhase>()),
      appIcon(::LoadIconA(AppInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      hollowBrush(static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))),
      installContext(phase_->installContext),
      progressFraction(phase_->progressFraction),
      networkFailed(phase_->networkFailed),
      spinnerAngle(phase_->spinnerAngle),
      animationThread(phase_->animationThread),
      animationRunning(phase_->animationRunning),
      workerThreads(phase_->workerThreads),
      keepRunning(phase_->keepRunning),
      installStartTick(phase_->installStartTick),
      downloadComplete(phase_->downloadComplete),
      jobsTotal(phase_->jobsTotal),
      jobsDone(phase_->jobsDone),
      installThread(phase_->installThread) {}

CInstalDlg::~CInstalDlg() {
  // The window is gone by now and the mutex released, so the user waits for nothing and a new
  // installer may start meanwhile; a report that cannot get through in this time is given up
  // with the process.
  if (completionThread) ::WaitForSingleObject(completionThread.get(), kCompletionReportGraceMs);
  ReleaseResourcePicture(finishedPicture);
  ReleaseResourcePicture(installingPicture);
  ReleaseResourcePicture(readyPicture);
  // GDI+ is still running: the application shuts it down only after this window is gone.
  spinnerImage.reset();
}

void CInstalDlg::DoDataExchange(DataExchange& dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MINIMIZE, minimizeButton);
  DDX_Control(dx, IDC_CLOSE, closeButton);
  DDX_Control(dx, IDC_INSTALL, installButton);
  DDX_Control(dx, IDC_AGREE, agreeCheck);
  DDX_Control(dx, IDC_LICENCE, licenceButton);
  DDX_Control(dx, IDC_CUSTOM, customButton);
  DDX_Text(dx, IDC_INSTALL_LABEL, installLabelText);
  DDX_Text(dx, IDC_INSTALL_DIR, installDirText);
  DDX_Control(dx, IDC_BROWSE, browseButton);
  DDX_Control(dx, IDC_DESKTOP_SHORTCUT, desktopCheck);
  DDX_Control(dx, IDC_QUICK_LAUNCH, quickLaunchCheck);
  DDX_Text(dx, IDC_PROGRESS_LABEL, progressLabelText);
  DDX_Text(dx, IDC_PROGRESS_TEXT, progressShownText);
  DDX_Control(dx, IDC_LAUNCH, launchButton);
  DDX_Text(dx, IDC_STATUS, statusShownText);
}

BOOL CInstalDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  installContext.SetDeviceId(GetDeviceId());
  char productId[16];
  std::snprintf(productId, sizeof productId, "%d", PRODUCT_ID);
  installContext.SetProductId(productId);

  ::SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
  ::SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
  ::SetWindowTextA(hwnd_, kCaption);

  // The message and agreement dialogs hold rich edit 2.0 controls; the library stays loaded for
  // the life of the process, as every dialog that may still use it expects.
  LoadSystemLibrary("riched20.dll");

  currentPage = 0;
  {
    WindowDc reference(hwnd_);
    LoadJpegResource(readyPicture, IDR_JPEG_READY, reference.get());
    LoadJpegResource(installingPicture, IDR_JPEG_INSTALLING, reference.get());
    LoadJpegResource(finishedPicture, IDR_JPEG_FINISHED, reference.get());
  }
  ::MoveWindow(hwnd_, 0, 0, readyPicture.widthPixels, readyPicture.heightPixels, TRUE);

  SetUpControls();
  if (!commandLineFolder.empty()) installDirText = commandLineFolder;
  if (commandLineNoShortcuts) {
    desktopCheck.MarkChecked(0);
    quickLaunchCheck.MarkChecked(0);
  }
  spinnerImage = LoadPngResource();
  ShowPage(0);

  RemovePreviousInstallation(perMachine);
  CloseRunningInstances(installDirText);

  downloadComplete = 0;
  CheckSingleInstance();
  return TRUE;
}

void CInstalDlg::ConfigureButton(CButtonST& button, const ResourcePicture* background, int inIcon, int outIcon) {
  button.backgroundPicture = background;
  button.AssignIcons(LoadButtonIcon(inIcon), LoadButtonIcon(outIcon));
}

void CInstalDlg::PlaceControl(int id, int x, int y, int width, int height) {
  ::MoveWindow(GetDlgItem(id), x, y, width, height, TRUE);
}

void CInstalDlg::SetUpControls() {
  const int w = readyPicture.widthPixels;
  const int h = readyPicture.heightPixels;

  ConfigureButton(minimizeButton, &readyPicture, IDI_MINIMIZE_IN, IDI_MINIMIZE_OUT);
  PlaceControl(IDC_MINIMIZE, w - 45, 8, 16, 16);
  minimizeButton.ShowThroughParent();

  ConfigureButton(closeButton, &readyPicture, IDI_CLOSE_IN, IDI_CLOSE_OUT);
  PlaceControl(IDC_CLOSE, w - 25, 8, 16, 16);
  closeButton.ShowThroughParent();

  ConfigureButton(installButton, &readyPicture, IDI_INSTALL_IN, IDI_INSTALL_OUT);
  installButton.SetHoverBorder(false);
  PlaceControl(IDC_INSTALL, 289, 160, 195, 39);
  installButton.ShowThroughParent();

  ConfigureButton(agreeCheck, nullptr, IDI_CHECK_ON, IDI_CHECK_OFF);
  agreeCheck.LightenHoverBackground();
  agreeCheck.SetFaceColour(1, kWhite);
  agreeCheck.SetFaceColour(3, kNearWhite);
  agreeCheck.SetFaceColour(5, kNearWhite);
  agreeCheck.SetHoverBorder(false);
  PlaceControl(IDC_AGREE, 10, h - 28, 50, 20);
  agreeCheck.ShowThroughParent();
  agreeCheck.MarkChecked(1);

  ConfigureButton(licenceButton, &readyPicture, IDI_LICENCE_IN, IDI_LICENCE_OUT);
  licenceButton.SetHoverBorder(false);
  PlaceControl(IDC_LICENCE, 56, 271, 85, 22);
  licenceButton.ShowThroughParent();

  ConfigureButton(customButton, &readyPicture, IDI_CUSTOM_DOWN_IN, IDI_CUSTOM_DOWN_OUT);
  customButton.SetHoverBorder(false);
  PlaceControl(IDC_CUSTOM, w - 135, h - 23, 122, 23);
  customButton.ShowThroughParent();

  installDirText = GetDefaultInstallDir(perMachine);

  ConfigureButton(browseButton, nullptr, IDI_BROWSE_IN, IDI_BROWSE_OUT);
  browseButton.SetHoverBorder(false);
  browseButton.ShowThroughParent();

  for (CButtonST* check : {&desktopCheck, &quickLaunchCheck}) {
    ConfigureButton(*check, nullptr, IDI_CHECK_ON, IDI_CHECK_OFF);
    check->LightenHoverBackground();
    check->SetHoverBorder(false);
    check->ShowThroughParent();
    check->MarkChecked(1);
  }

  PlaceControl(IDC_STATUS, 100, 250, 400, 15);
  PlaceControl(IDC_PROGRESS_LABEL, 100, 271, 100, 15);
  progressFraction = 0.0f;
  PlaceControl(IDC_PROGRESS_TEXT, 400, 271, 100, 15);

  ConfigureButton(launchButton, &readyPicture, IDI_LAUNCH_IN, IDI_LAUNCH_OUT);
  launchButton.SetHoverBorder(false);
  PlaceControl(IDC_LAUNCH, 289, 160, 195, 39);
  launchButton.ShowThroughParent();
}

void CInstalDlg::CheckSingleInstance() {
  InstanceMutexes held;
  if (!TakeInstanceMutexes(held)) {
    LogLine("another copy of the installer is running");
    LogLine(std::string("message shown: ") + kAlreadyRunning);
    AfxMessageBox(kAlreadyRunning);
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    return;
  }
  installContext.instanceMutex = std::move(held.session);
  globalInstanceMutex = std::move(held.global);
}

void CInstalDlg::ShowPage(int page) {
  currentPage = page;
  // Tab and Space would otherwise still reach the browse button, outside the window, while the
  // chosen folder is in use.
  EnableKeepingFocus(hwnd_, IDC_BROWSE, page == 0);
  if (page == 0) {
    installLabelText = kInstallLabel;
    SetVisible(hwnd_, IDC_INSTALL, true);
    SetVisible(hwnd_, IDC_AGREE, true);
    SetVisible(hwnd_, IDC_CUSTOM, true);
    SetVisible(hwnd_, IDC_PROGRESS_LABEL, false);
    SetVisible(hwnd_, IDC_PROGRESS_TEXT, false);
    SetVisible(hwnd_, IDC_LAUNCH, false);
    SetVisible(hwnd_, IDC_STATUS, false);
    SetVisible(hwnd_, IDC_LICENCE, true);
  } else if (page == 1) {
    animationRunning = 1;
    // Undoes a stretch by the custom-install button, keeping the window where the user put it.
    RECT r;
    ::GetWindowRect(hwnd_, &r);
    ::MoveWindow(hwnd_, r.left, r.top, readyPicture.widthPixels, readyPicture.heightPixels, TRUE);
    progressLabelText = kProgressLabel;
    progressText = "...";
    SetVisible(hwnd_, IDC_INSTALL, false);
    SetVisible(hwnd_, IDC_AGREE, false);
    SetVisible(hwnd_, IDC_CUSTOM, false);
    SetVisible(hwnd_, IDC_PROGRESS_LABEL, true);
    SetVisible(hwnd_, IDC_PROGRESS_TEXT, true);
    SetVisible(hwnd_, IDC_LAUNCH, false);
    SetVisible(hwnd_, IDC_STATUS, true);
    SetVisible(hwnd_, IDC_LICENCE, false);
  } else if (page == 2) {
    // The mark belongs to the installing page. Nothing else stops it when nothing had to be
    // downloaded, and its square overlaps the start-product button.
    animationRunning = 0;
    phase_->window = nullptr;
    SetVisible(hwnd_, IDC_PROGRESS_LABEL, false);
    SetVisible(hwnd_, IDC_PROGRESS_TEXT, false);
    SetVisible(hwnd_, IDC_LAUNCH, true);
    SetVisible(hwnd_, IDC_STATUS, false);
    SetVisible(hwnd_, IDC_LICENCE, false);
  }
  UpdateData(false);
  Invalidate(true);
}

void DrawProgressBar(HDC dc, float fraction, int left, int top, int right, int bottom) {
  const ProgressBarGeometry g = ComputeProgressBar(fraction, left, top, right, bottom);
  const int r = g.radius;

  UniquePen trackPen(::CreatePen(PS_SOLID, 1, kWhite));
  UniqueBrush trackBrush(::CreateSolidBrush(kWhite));
  HGDIOBJ previousPen = ::SelectObject(dc, trackPen.get());
  HGDIOBJ previousBrush = ::SelectObject(dc, trackBrush.get());

  ::Ellipse(dc, left, g.capTop, g.innerLeft + r, g.capBottom);
  ::Ellipse(dc, g.innerRight - r, g.capTop, right, g.capBottom);
  RECT track = {g.innerLeft, g.capTop, g.innerRight, g.capBottom};
  ::FillRect(dc, &track, trackBrush.get());

  UniquePen fillPen;
  UniqueBrush fillBrush;
  if (g.fillX != g.innerLeft) {
    fillPen.reset(::CreatePen(PS_SOLID, 1, kProgressGreen));
    fillBrush.reset(::CreateSolidBrush(kProgressGreen));
    ::SelectObject(dc, fillPen.get());
    ::SelectObject(dc, fillBrush.get());
    ::Ellipse(dc, left + 1, g.capTop + 1, g.innerLeft + r - 1, g.capBottom - 1);
    ::Ellipse(dc, g.fillX - r + 1, g.capTop + 1, g.fillX + r - 1, g.capBottom - 1);
    RECT filled = {g.innerLeft, g.capTop + 1, g.fillX, g.capBottom - 1};
    ::FillRect(dc, &filled, fillBrush.get());
  }

  // Put the previous objects back before the unique owners delete ours.
  ::SelectObject(dc, previousPen);
  ::SelectObject(dc, previousBrush);
}

// The activity mark turned by its angle about its centre. Only a complete GDI+ table made the image.
void CInstalDlg::DrawSpinner(HDC dc) {
  const GdiPlusApi& gdiplus = GdiPlus();
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gdiplus.GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return;
  gdiplus.GdipRotateWorldTransform(graphics, static_cast<Gdiplus::REAL>(spinnerAngle.load()), Gdiplus::MatrixOrderAppend);
  gdiplus.GdipTranslateWorldTransform(graphics, kSpinnerCentreX, kSpinnerCentreY, Gdiplus::MatrixOrderAppend);
  UINT width = 0, height = 0;
  gdiplus.GdipGetImageWidth(spinnerImage.get(), &width);
  gdiplus.GdipGetImageHeight(spinnerImage.get(), &height);
  gdiplus.GdipDrawImageRectI(graphics, spinnerImage.get(), -125, -125, static_cast<INT>(width), static_cast<INT>(height));
  gdiplus.GdipDeleteGraphics(graphics);
}

LRESULT CInstalDlg::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd_, &ps);
  if (currentPage == 0) {
    RenderResourcePicture(readyPicture, dc);
  } else if (currentPage == 1) {
    RenderResourcePicture(installingPicture, dc);
    DrawProgressBar(dc, progressFraction.load(), kProgressBarRect.left, kProgressBarRect.top,
                    kProgressBarRect.right, kProgressBarRect.bottom);
    if (spinnerImage) DrawSpinner(dc);
  } else if (currentPage == 2) {
    RenderResourcePicture(finishedPicture, dc);
  }
  ::EndPaint(hwnd_, &ps);
  return 0;
}

LRESULT CInstalDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(appIcon); }

LRESULT CInstalDlg::OnCtlColor(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  if (IsTransparentStatic(::GetDlgCtrlID(control))) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, kWhite);
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(hollowBrush);
  }
  return Default();
}

LRESULT CInstalDlg::OnLButtonDown(WPARAM, LPARAM lParam) {
  // A press anywhere on the surface drags the borderless window, as a caption would.
  ::PostMessageA(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
  return Default();
}

LRESULT CInstalDlg::OnEraseBkgnd(WPARAM, LPARAM) {
  // The installing page's paint covers everything; erasing first would make the mark flicker.
  if (currentPage == 1) return TRUE;
  return Default();
}

LRESULT CInstalDlg::OnDestroy(WPARAM, LPARAM) {
  ::KillTimer(hwnd_, kProgressTimerId);
  phase_->window = nullptr;
  const bool threadEndedByForce = StopDownloadThreads(*phase_);
  installContext.instanceMutex.reset();
  globalInstanceMutex.reset();
  ClearJobsAfterStop(*phase_, threadEndedByForce);
  if (threadEndedByForce) {
    // The dead thread may have held a lock of the heap, the C runtime or WinINet, which the rest of
    // the window's destruction, the application's exit and the libraries' detach could wait for
    // for ever, while the hidden process kept the staged file it was writing locked. What matters
    // is done (threads stopped, mutex released, list left alone); the system closes the rest, and
    // ending here runs no library's detach code.
    ::TerminateProcess(::GetCurrentProcess(), 0);
  }
  return Default();
}
