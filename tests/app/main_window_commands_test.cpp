// The main window's commands and its progress timer, in this process on real controls under Wine.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "app/instal_dlg.h"
#include "app/progress_status.h"
#include "resources/resource.h"
#include "support/dialog_driver.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"
#include "support/window_isolation.h"

namespace {

constexpr UINT_PTR kProgressTimer = 100;
constexpr char kMoveFailed[] = "尊敬的用户,系统检测到有文件被占用或权限不足,请确认后重试!";

// Runs the main window modally with the scenario on its thread; returns DoModal's result.
INT_PTR RunWindow(const std::function<void(CInstalDlg&, HWND)>& scenario, CInstalDlg* given = nullptr) {
  const WindowIsolation isolation;
  CInstalDlg local;
  CInstalDlg& dialog = given ? *given : local;
  return RunModal(dialog, [&](HWND window) {
    scenario(dialog, window);
    if (::IsWindow(window)) ::EndDialog(window, IDOK);
  });
}

void Command(HWND window, int id) {
  ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
}

int ClientHeight(HWND window) {
  RECT r;
  ::GetClientRect(window, &r);
  return r.bottom - r.top;
}

// Stands in for a running install thread, so a tick does not see the download phase as over.
class FakeInstallThread {
 public:
  explicit FakeInstallThread(CInstalDlg& dialog) : dialog_(dialog), handle_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    dialog_.installThread = handle_.get();
  }
  ~FakeInstallThread() { dialog_.installThread = nullptr; }

 private:
  CInstalDlg& dialog_;
  UniqueKernelHandle handle_;
};

TEST(MainWindowCommands, UntickedAgreementMakesInstallDoNothing) {
  RunWindow([](CInstalDlg& dialog, HWND window) {
    ClickControl(dialog.GetDlgItem(IDC_AGREE));
    EXPECT_EQ(dialog.agreeCheck.checkState, 0);
    Command(window, IDC_INSTALL);
    EXPECT_EQ(dialog.currentPage, 0);
    EXPECT_EQ(dialog.installThread.load(), nullptr);
    EXPECT_EQ(dialog.animationThread.load(), nullptr);
    ClickControl(dialog.GetDlgItem(IDC_AGREE));
    EXPECT_EQ(dialog.agreeCheck.checkState, 1);
  });
}

TEST(MainWindowCommands, CustomInstallStretchesAndRestoresInPlace) {
  RunWindow([](CInstalDlg&, HWND window) {
    ::MoveWindow(window, 30, 20, 600, 300, TRUE);
    for (int expected : {450, 300, 450, 300}) {
      Command(window, IDC_CUSTOM);
      RECT r;
      ::GetWindowRect(window, &r);
      EXPECT_EQ(ClientHeight(window), expected);
      EXPECT_EQ(r.left, 30);
      EXPECT_EQ(r.top, 20);
      EXPECT_EQ(r.right - r.left, 600);
    }
  });
}

TEST(MainWindowCommands, LaunchDoesNothingBeforeTheFinishedPage) {
  const INT_PTR result = RunWindow([](CInstalDlg& dialog, HWND window) {
    Command(window, IDC_LAUNCH);
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(dialog.currentPage, 0);
  });
  EXPECT_EQ(result, IDOK);
}

TEST(ProgressTimer, TurnsSharedValuesIntoTextsAndRepaintsOnlyChanges) {
  RunWindow([](CInstalDlg& dialog, HWND window) {
    FakeInstallThread running(dialog);
    dialog.ShowPage(1);
    FlushPaint(window);

    // Another timer's tick changes nothing.
    dialog.progressFraction = 0.5f;
    ::SendMessageA(window, WM_TIMER, kProgressTimer + 1, 0);
    EXPECT_EQ(DialogItemText(window, IDC_PROGRESS_TEXT), "");
    RECT dirty;
    EXPECT_FALSE(::GetUpdateRect(window, &dirty, FALSE));

    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(DialogItemText(window, IDC_PROGRESS_TEXT), "...50%");
    EXPECT_EQ(DialogItemText(window, IDC_STATUS), kPromotionalLines[0]);
    EXPECT_TRUE(::GetUpdateRect(window, &dirty, FALSE));
    FlushPaint(window);

    // Nothing changed since: nothing to repaint.
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_FALSE(::GetUpdateRect(window, &dirty, FALSE));

    dialog.progressFraction = 7.0f / 10.0f;
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(DialogItemText(window, IDC_PROGRESS_TEXT), "...69%");

    dialog.networkFailed = 1;
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(DialogItemText(window, IDC_STATUS), kNetworkFailureLine);
    dialog.networkFailed = 0;
    EXPECT_EQ(dialog.currentPage, 1);
  });
}

TEST(ProgressTimer, IncompleteDownloadPhaseClosesTheWindow) {
  bool closedByTimer = false;
  RunWindow([&](CInstalDlg& dialog, HWND window) {
    dialog.ShowPage(1);
    dialog.downloadComplete = 0;
    ::SetTimer(window, kProgressTimer, 200, nullptr);
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    closedByTimer = !::IsWindow(window) || !::IsWindowVisible(window);
  });
  EXPECT_TRUE(closedByTimer);
}

// Removes the start-menu and quick-launch links a finalisation makes for the current user.
class ProductLinksRemover {
 public:
  ~ProductLinksRemover() {
    char startMenu[MAX_PATH] = {};
    char appData[MAX_PATH] = {};
    ::SHGetSpecialFolderPathA(nullptr, startMenu, CSIDL_STARTMENU, FALSE);
    ::SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, FALSE);
    ScratchFolder::RemoveTree(std::string(startMenu) + "\\Brenlo");
    ::DeleteFileA((std::string(appData) + "\\Microsoft\\Internet Explorer\\Quick Launch\\Brenlo.lnk").c_str());
  }
};

std::string VersionRecordValue(const std::string& stagingDir) {
  char value[64] = {};
  ::GetPrivateProfileStringA("VersionInfo", "CurrentVersion", "", value, sizeof value,
                             (stagingDir + "\\version.ini").c_str());
  return value;
}

TEST(Finalisation, UnobtainedFileIsReportedAndTheRestIsStillDone) {
  ScratchFolder scratch("finalisation");
  const std::string installDir = scratch / "Tolvar";
  const std::string stagingDir = installDir + "\\data\\update";
  ASSERT_TRUE(WriteBytes(stagingDir + "\\sub\\staged.txt", "staged"));
  ASSERT_TRUE(WriteBytes(stagingDir + "\\update.ini", "[Version]\r\nVersion=2.0\r\n"));
  ProductLinksRemover links;

  bool noticeShown = false;
  RunWindow([&](CInstalDlg& dialog, HWND window) {
    dialog.installContext.SetInstallDir(installDir);
    {
      std::lock_guard<CriticalSection> guard(dialog.installContext.lock);
      auto* staged = new DownloadJob;
      staged->relativePath = "\\sub\\staged.txt";
      staged->state = Staged;
      auto* missing = new DownloadJob;
      missing->relativePath = "\\missing.txt";
      missing->state = Pending;
      dialog.installContext.jobs = {staged, missing};
    }
    dialog.desktopCheck.checkState = 0;
    dialog.ShowPage(1);
    dialog.downloadComplete = 1;
    // Waits for the move notice, which the tick below runs modally on this thread.
    DialogDriver notice([&](HWND box) {
      noticeShown = DialogItemText(box, IDC_MSG_BODY) == kMoveFailed;
      FlushPaint(box);
      SaveScreenshot(box, "move-failed-notice");
      ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_MSG_OK, BN_CLICKED), 0);
    });
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(dialog.currentPage, 2);
    EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(IDC_LAUNCH)));
  });
  EXPECT_TRUE(noticeShown) << kMoveFailed;
  EXPECT_EQ(ReadBytes(installDir + "\\sub\\staged.txt"), "staged");
  // The completion report may add its own key to version.ini; the version record stays out.
  EXPECT_EQ(VersionRecordValue(stagingDir), "");
  EXPECT_NE(ReadBytes(installDir + "\\data\\productid.xml").find("<campaignId>4001</campaignId>"), std::string::npos);
}

}  // namespace
