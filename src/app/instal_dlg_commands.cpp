// The commands of the main window's buttons. All of them run on the user-interface thread.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app/instal_dlg.h"
#include "app/instal_dlg_internal.h"
#include "controls/dlg_msg.h"
#include "controls/dlg_show_protocal.h"
#include "log/install_log.h"
#include "download/manifests.h"
#include "release/url_rules.h"
#include "framework/app.h"
#include "resources/resource.h"
#include "system/install_dir.h"
#include "system/install_dir_rules.h"
#include "system/product_launch.h"
#include "telemetry/statistics_reports.h"

namespace {

constexpr char kQuitQuestion[] = "尊敬的用户,当前系统正在执行安装,你确定要退出安装操作么?";
constexpr char kInstallDirFailed[] = "无法创建目标目录，权限不足！";
constexpr char kStagingDirFailed[] = "尊敬的用户,安装目录下操作失败,权限不足,请确认后重试!";
constexpr char kBrowseTitle[] = "选择安装路径";

// Reports true for any path whose attributes can be read, folders included; a path whose
// attributes cannot be read counts as absent.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Frees a shell item list when it goes out of scope.
struct ItemListDeleter {
  // The list that SHBrowseForFolderA returns is allocated by the shell and must be freed with
  // CoTaskMemFree, which this deleter does when the unique_ptr in OnBrowse goes out of scope.
  void operator()(ITEMIDLIST* list) const { ::CoTaskMemFree(list); }
};

}  // namespace

void CInstalDlg::OnMinimize() { ::ShowWindow(hwnd_, SW_MINIMIZE); }

void CInstalDlg::OnCloseButton() {
  // On the finished page nothing is running any more, so the window closes without asking.
  if (currentPage == 2) {
    ::SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    OnOK();
    return;
  }
  // The timer and the threads go on while the question is shown.
  CDlg_Msg question(this);
  question.title = kMessageTitle;
  question.body = kQuitQuestion;
  question.kind = 2;
  question.anchor = ClientRectOnScreen(hwnd_);
  LogLine(std::string("message shown: ") + kQuitQuestion);
  // Only an IDCANCEL result leaves the installation; any other way of ending the question keeps it
  // going.
  const bool quit = question.DoModal() == IDCANCEL;
  LogLine(quit ? "answered: leave the installation" : "answered: go on");
  if (quit) OnCancel();
}

void CInstalDlg::OnAgreeChanged() {
  // A checkState of 1 means ticked; OnInstall does nothing while it is 0, and the disabled icon
  // gets no hover icon.
  if (agreeCheck.checkState == 1) {
    installButton.AssignIcons(LoadButtonIcon(IDI_INSTALL_IN), LoadButtonIcon(IDI_INSTALL_OUT));
  } else {
    installButton.AssignIcons(LoadButtonIcon(IDI_INSTALL_DISABLED), nullptr);
  }
}

void CInstalDlg::OnCustomInstall() {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(hwnd_, &origin);
  const int width = readyPicture.widthPixels;
  const int height = readyPicture.heightPixels;
  // The height toggles between the ready picture's height and one and a half times it, truncated:
  // a 300-pixel picture gives 450. Any client height other than the picture's height counts as
  // expanded and shrinks back.
  if (client.bottom - client.top == height) {
    ::MoveWindow(hwnd_, origin.x, origin.y, width, static_cast<int>(height * 1.5), TRUE);
    customButton.AssignIcons(LoadButtonIcon(IDI_CUSTOM_UP_IN), LoadButtonIcon(IDI_CUSTOM_UP_OUT));
  } else {
    ::MoveWindow(hwnd_, origin.x, origin.y, width, height, TRUE);
    customButton.AssignIcons(LoadButtonIcon(IDI_CUSTOM_DOWN_IN), LoadButtonIcon(IDI_CUSTOM_DOWN_OUT));
  }
}

void CInstalDlg::OnBrowse() {
  // The folder is fixed once the installation has begun.
  if (currentPage != 0) return;
  char displayName[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = hwnd_;
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = kBrowseTitle;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // Null when the user cancels, and the box is then left as it was.
  std::unique_ptr<ITEMIDLIST, ItemListDeleter> chosen(::SHBrowseForFolderA(&browse));
  if (!chosen) return;
  char path[MAX_PATH] = {};
  // A choice with no file-system path, such as a virtual folder, is ignored.
  if (!::SHGetPathFromIDListA(chosen.get(), path)) return;
  // UpdateData(false) below copies the adjusted folder back into its box.
  installDirText = InstallFolderForChoice(path);
  UpdateData(false);
}

void CInstalDlg::OnInstall() {
  if (agreeCheck.checkState == 0) return;

  // The folder is checked and created before anything goes into installContext, so a refusal here
  // leaves the context untouched.
  const FolderPreparation prepared = PrepareInstallFolder(installDirText, perMachine);
  if (prepared != FolderPreparation::kReady) {
    if (prepared == FolderPreparation::kRefused)
      LogLine("the install folder is a file or a link, or lies behind one: " + installDirText);
    LogLine(std::string("message shown: ") + kInstallDirFailed + " (" + installDirText + ")");
    AfxMessageBox(kInstallDirFailed, MB_ICONHAND);
    return;
  }
  const RECT anchor = ClientRectOnScreen(hwnd_);
  installContext.SetInstallDir(installDirText);
  installContext.perMachine = perMachine;
  installContext.SetServerUrl(DefaultServerUrl());
  installContext.SetStagingDir(ReadCacheDir(installContext.GetInstallDir(), installContext.GetStagingDir()));
  // A failure here returns with the install folder, perMachine, server URL and staging folder
  // already stored in installContext, and the page stays at 0.
  if (PrepareStagingFolder(installContext.GetInstallDir(), installContext.GetStagingDir(), perMachine) !=
      FolderPreparation::kReady) {
    CDlg_Msg notice(this);
    notice.title = kMessageTitle;
    notice.body = kStagingDirFailed;
    notice.kind = 1;
    notice.anchor = anchor;
    LogLine(std::string("message shown: ") + kStagingDirFailed + " (" + installContext.GetStagingDir() + ")");
    notice.DoModal();
    return;
  }
  // An earlier installation's campaign is reported before anything changes; the command waits
  // for the request, whose outcome does not matter.
  if (FileExists(installContext.GetInstallDir() + "\\data\\productid.xml")) {
    SendBeginRecord(installContext.GetInstallDir(), installContext.GetDeviceId(), reportHosts);
  }

  LogLine("install folder " + installContext.GetInstallDir() + ", staging folder " + installContext.GetStagingDir());
  ShowPage(1);
  // The window handle is stored before either thread starts, so the threads have it from their
  // first step.
  phase_->window = hwnd_;
  // Set only once: a later call keeps the first callback. It captures copies of the device id and
  // hosts, so the thread that runs it reads no window member.
  if (!phase_->sendBeginInstallEvent) {
    const std::string deviceId = installContext.GetDeviceId();
    const ReportHosts hosts = reportHosts;
    phase_->sendBeginInstallEvent = [deviceId, hosts] { SendBeginInstallEvent(deviceId, hosts); };
  }
  StartAnimationThread(phase_);
  StartInstallThread(phase_);
  ::SetTimer(hwnd_, kProgressTimerId, kProgressTimerPeriodMs, nullptr);
}

void CInstalDlg::OnLaunch() {
  // Only the finished page launches the product.
  if (currentPage != 2) return;
  // The folder the files went to, whatever the box shows by now.
  const std::string installDir = installContext.GetInstallDir();
  const std::string program = installDir + "\\main.exe";
  ::SetCurrentDirectoryA(installDir.c_str());
  LaunchProduct(program, installDir, "");
  // The window closes whatever LaunchProduct does, since its result is not looked at.
  OnOK();
}

void CInstalDlg::OnLicenceButton() {
  // Modal over the window's client area; the installer's state is unchanged by it.
  CDlg_ShowProtocal agreement(this);
  agreement.anchor = ClientRectOnScreen(hwnd_);
  agreement.DoModal();
}
