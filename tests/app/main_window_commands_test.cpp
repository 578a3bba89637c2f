// The main window's commands and its progress timer, in this process on real controls under Wine.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/instal_dlg.h"
#include "app/progress_status.h"
#include "download/served_release.h"
#include "resources/resource.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"
#include "support/host_links.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"
#include "support/window_isolation.h"

namespace {

constexpr UINT_PTR kProgressTimer = 100;
constexpr char kMoveFailed[] = "尊敬的用户,系统检测到有文件被占用或权限不足,请确认后重试!";
constexpr char kInstallDirFailed[] = "无法创建目标目录，权限不足！";
constexpr char kStagingDirFailed[] = "尊敬的用户,安装目录下操作失败,权限不足,请确认后重试!";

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

// Where the timer repaints: the progress bar, the percentage and the status line.
constexpr RECT kProgressBarArea = {200, 277, 400, 283};
constexpr RECT kPercentageArea = {400, 271, 500, 286};
constexpr RECT kStatusArea = {100, 250, 500, 265};

using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;

std::string Describe(HRGN region) {
  const DWORD size = ::GetRegionData(region, 0, nullptr);
  std::vector<char> bytes(size);
  if (size == 0 || !::GetRegionData(region, size, reinterpret_cast<RGNDATA*>(bytes.data()))) return "?";
  const auto* data = reinterpret_cast<const RGNDATA*>(bytes.data());
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  std::string text;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    const RECT& r = rects[i];
    text += " {" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
            std::to_string(r.bottom) + "}";
  }
  return text.empty() ? " nothing" : text;
}

// Whether the window's update region is exactly the union of the rectangles.
::testing::AssertionResult UpdateRegionIs(HWND window, std::initializer_list<RECT> expected) {
  UniqueRegion dirty(::CreateRectRgn(0, 0, 0, 0));
  ::GetUpdateRgn(window, dirty.get(), FALSE);
  UniqueRegion wanted(::CreateRectRgn(0, 0, 0, 0));
  for (const RECT& r : expected) {
    UniqueRegion part(::CreateRectRgnIndirect(&r));
    ::CombineRgn(wanted.get(), wanted.get(), part.get(), RGN_OR);
  }
  if (::EqualRgn(dirty.get(), wanted.get())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "to repaint:" << Describe(dirty.get()) << "; expected:"
                                       << Describe(wanted.get());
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
  RunWindow([](CInstalDlg& dialog, HWND window) {
    for (int page : {0, 1}) {
      dialog.ShowPage(page);
      Command(window, IDC_LAUNCH);
      // Ending a dialog hides it at once; it is destroyed only when its modal loop returns.
      EXPECT_TRUE(::IsWindowVisible(window)) << "page " << page;
      EXPECT_EQ(dialog.currentPage, page);
    }
  });
}

// The controls that Tab reaches from the first one, in order, once round.
std::vector<HWND> TabCycle(HWND dialog) {
  std::vector<HWND> cycle;
  HWND first = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
  for (HWND at = first; at && cycle.size() < 64; at = ::GetNextDlgTabItem(dialog, at, FALSE)) {
    if (!cycle.empty() && at == first) break;
    cycle.push_back(at);
  }
  return cycle;
}

TEST(MainWindowCommands, TheFolderCanBeBrowsedForOnlyOnTheReadyPage) {
  RunWindow([](CInstalDlg& dialog, HWND window) {
    HWND browse = dialog.GetDlgItem(IDC_BROWSE);
    dialog.installDirText = "C:\\Chosen\\Tolvar";
    for (int page : {0, 1, 2, 0}) {
      SCOPED_TRACE("page " + std::to_string(page));
      dialog.ShowPage(page);
      const bool ready = page == 0;
      EXPECT_EQ(::IsWindowEnabled(browse) != FALSE, ready);
      const std::vector<HWND> cycle = TabCycle(window);
      EXPECT_EQ(std::find(cycle.begin(), cycle.end(), browse) != cycle.end(), ready) << "Tab reaches the browse button";
      // On the ready page the browser comes up and is cancelled; elsewhere none may come up.
      DialogDriver browser([](HWND box) { ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0); }, 30000,
                           ready ? DialogDriver::Expect::Dialog : DialogDriver::Expect::NoDialog);
      Command(window, IDC_BROWSE);
      EXPECT_EQ(dialog.installDirText, "C:\\Chosen\\Tolvar");
    }

    // Disabling the button hands no focus to the controls outside the window.
    ::SetFocus(dialog.GetDlgItem(IDC_INSTALL));
    dialog.ShowPage(1);
    EXPECT_NE(::GetFocus(), dialog.GetDlgItem(IDC_DESKTOP_SHORTCUT));
    EXPECT_NE(::GetFocus(), browse);
  });
}

// The image file of a running process, or "" when it cannot be asked.
std::string ProcessImage(DWORD processId) {
  UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return "";
  char image[MAX_PATH] = {};
  DWORD size = sizeof image;
  if (!::QueryFullProcessImageNameA(process.get(), 0, image, &size)) return "";
  return image;
}

TEST(MainWindowCommands, LaunchStartsTheProductFromTheFolderItWasInstalledTo) {
  ScratchFolder scratch("launch");
  const std::string installed = scratch / "Installed";
  const std::string shown = scratch / "Shown";
  const std::string sample = BinaryDir() + "\\sample-product\\main.exe";
  for (const std::string& folder : {installed, shown}) {
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    ASSERT_TRUE(::CopyFileA(sample.c_str(), (folder + "\\main.exe").c_str(), FALSE)) << sample;
  }

  // The command makes the product's folder the current one; the scratch folder must go after.
  char testFolder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof testFolder, testFolder);
  RunWindow([&](CInstalDlg& dialog, HWND window) {
    dialog.installContext.SetInstallDir(installed);
    // What the box shows is no longer what the installation used.
    dialog.installDirText = shown;
    dialog.ShowPage(2);
    Command(window, IDC_LAUNCH);
  });
  ::SetCurrentDirectoryA(testFolder);

  HWND product = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (product = ::FindWindowA("DravoMainWindowClass", nullptr)) != nullptr; }, 30000))
      << "no product window came up";
  if (!product) return;
  DWORD processId = 0;
  ::GetWindowThreadProcessId(product, &processId);
  EXPECT_EQ(::lstrcmpiA(ProcessImage(processId).c_str(), (installed + "\\main.exe").c_str()), 0)
      << ProcessImage(processId);
  EndProcess(processId);
}

// The window's thread is in a single-threaded apartment while the window lives, and only then:
// joining the multithreaded apartment is refused inside and allowed after.
TEST(MainWindowCommands, TheWindowsThreadIsASingleThreadedApartmentForItsLife) {
  HRESULT inside = S_OK;
  RunWindow([&](CInstalDlg&, HWND) {
    inside = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(inside)) ::CoUninitialize();
  });
  EXPECT_EQ(inside, RPC_E_CHANGED_MODE);
  const HRESULT after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(after, S_OK) << "the window left COM initialised on its thread";
  if (SUCCEEDED(after)) ::CoUninitialize();
}

BOOL CALLBACK CollectChild(HWND child, LPARAM children) {
  reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  ::EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// What a standard message box shows: its text and the icon of its icon static.
struct MessageBoxFace {
  bool hasText = false;
  HICON icon = nullptr;
};

MessageBoxFace ReadMessageBox(HWND box, const std::string& text) {
  MessageBoxFace face;
  for (HWND child : Children(box)) {
    if (WindowText(child) == text) face.hasText = true;
    if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      face.icon = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
    }
  }
  return face;
}

// The install command's end when a folder fails: still the ready page, no thread, no timer.
void ExpectNothingStarted(CInstalDlg& dialog, HWND window) {
  EXPECT_EQ(dialog.currentPage, 0);
  EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(IDC_INSTALL)));
  EXPECT_EQ(dialog.installThread.load(), nullptr);
  EXPECT_EQ(dialog.animationThread.load(), nullptr);
  EXPECT_FALSE(::KillTimer(window, kProgressTimer)) << "the progress timer was started";
}

// A folder that cannot be made, or something other than a real folder in the install folder's
// place: the stop icon, the ready page, and nothing written behind it. A link would have the
// administrator's installation land wherever a standard user pointed it.
TEST(MainWindowCommands, AnInstallFolderThatCannotBeMadeOrIsNoRealFolderStopsWithTheStopIcon) {
  ScratchFolder scratch("folder_failure");
  ASSERT_TRUE(WriteBytes(scratch / "a-file", "in the way"));
  const std::string elsewhere = scratch / "elsewhere";
  ASSERT_TRUE(::CreateDirectoryA(elsewhere.c_str(), nullptr));
  ASSERT_TRUE(MakeJunction(scratch / "linked", elsewhere));
  const struct {
    const char* installDir;  // below the scratch folder
    int32_t perMachine;
  } cases[] = {
      {"a-file\\Tolvar", 0},
      {"a-file", 1},
      {"a-file", 0},
      {"linked", 1},
      {"linked\\Tolvar", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installDir) + ", perMachine " + std::to_string(c.perMachine));
    MessageBoxFace shown;
    RunWindow([&](CInstalDlg& dialog, HWND window) {
      dialog.installDirText = scratch / c.installDir;
      dialog.perMachine = c.perMachine;
      DialogDriver box([&](HWND message) {
        shown = ReadMessageBox(message, kInstallDirFailed);
        ::SendMessageA(message, WM_COMMAND, IDOK, 0);
      });
      Command(window, IDC_INSTALL);
      ExpectNothingStarted(dialog, window);
    });
    EXPECT_TRUE(shown.hasText) << kInstallDirFailed;
    // The system's stop icon is one shared icon.
    EXPECT_EQ(shown.icon, ::LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(ReadBytes(scratch / "a-file"), "in the way");
    WIN32_FIND_DATAA found;
    UniqueFind behind(::FindFirstFileA((elsewhere + "\\*.*").c_str(), &found));
    int entries = 0;
    if (behind) {
      do ++entries;
      while (::FindNextFileA(behind.get(), &found));
    }
    EXPECT_EQ(entries, 2) << "something was written behind the link";
  }
  RemoveLink(scratch / "linked");
}

TEST(MainWindowCommands, AStagingFolderThatCannotBeMadeKeepsTheInstallFolder) {
  ScratchFolder scratch("staging_failure");
  ASSERT_TRUE(WriteBytes(scratch / "a-file", "in the way"));
  const std::string installDir = scratch / "Tolvar";
  const std::string serverIni = "[Update]\r\nCacheDir=" + (scratch / "a-file\\cache") + "\r\n";
  ASSERT_TRUE(WriteBytes(installDir + "\\server.ini", serverIni));

  bool noticeShown = false;
  RunWindow([&](CInstalDlg& dialog, HWND window) {
    dialog.installDirText = installDir;
    DialogDriver notice([&](HWND box) {
      // Message kind 1: the OK button alone.
      noticeShown = DialogItemText(box, IDC_MSG_BODY) == kStagingDirFailed &&
                    ::IsWindowVisible(::GetDlgItem(box, IDC_MSG_OK)) &&
                    !::IsWindowVisible(::GetDlgItem(box, IDC_MSG_CONTINUE)) &&
                    !::IsWindowVisible(::GetDlgItem(box, IDC_MSG_CANCEL));
      ClickControl(::GetDlgItem(box, IDC_MSG_OK));
    });
    Command(window, IDC_INSTALL);
    ExpectNothingStarted(dialog, window);
  });
  EXPECT_TRUE(noticeShown) << kStagingDirFailed;
  EXPECT_EQ(ReadBytes(installDir + "\\server.ini"), serverIni) << "the install folder was not kept";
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
    EXPECT_EQ(DialogItemText(window, IDC_STATUS), "全行业最彻底的永久免费平台");
    EXPECT_TRUE(::GetUpdateRect(window, &dirty, FALSE));
    FlushPaint(window);

    // Nothing changed since: nothing to repaint.
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_FALSE(::GetUpdateRect(window, &dirty, FALSE));

    // The percentage alone: the bar and the text beneath it, nothing more.
    dialog.progressFraction = 7.0f / 10.0f;
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(DialogItemText(window, IDC_PROGRESS_TEXT), "...69%");
    EXPECT_TRUE(UpdateRegionIs(window, {kProgressBarArea, kPercentageArea}));
    FlushPaint(window);

    // The status line alone.
    dialog.networkFailed = 1;
    ::SendMessageA(window, WM_TIMER, kProgressTimer, 0);
    EXPECT_EQ(DialogItemText(window, IDC_STATUS), kNetworkFailureLine);
    EXPECT_TRUE(UpdateRegionIs(window, {kStatusArea}));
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

// A re-install where every file is in place already: the download phase ends without a worker,
// so only the finished page can stop the mark, whose square overlaps the start-product button.
TEST(Finalisation, TheMarkStopsOnTheFinishedPageWhenNothingWasDownloaded) {
  const TestServerClient downloads = TestServerClient::FromEnvironment("DOWNLOADS");
  ASSERT_TRUE(downloads.valid()) << "run under with_servers.py with a server named downloads";
  const std::vector<ProductFile> files = {{"\\main.exe", "not a program"}, {"\\data\\a.txt", "a"}};
  // Served as /zentrix/update, the path of the build's update base.
  const ServedRelease release("update", files);
  ASSERT_TRUE(release.valid()) << release.error();
  ScratchFolder scratch("nothing_to_download");
  const std::string installDir = scratch / "Tolvar";
  for (const ProductFile& file : files) ASSERT_TRUE(WriteBytes(installDir + file.relativePath, file.bytes));
  ProductLinksRemover links;

  RunWindow([&](CInstalDlg& dialog, HWND window) {
    dialog.installDirText = installDir;
    // The build's primary host does not answer here; the fallback reaches the test server.
    dialog.installContext.secondaryHost = downloads.hostPort();
    dialog.reportHosts = {downloads.hostPort(), downloads.hostPort()};
    dialog.desktopCheck.checkState = 0;
    Command(window, IDC_INSTALL);
    ASSERT_TRUE(WaitUntil([&] { return dialog.currentPage == 2; }, 60000)) << "the finished page never came";
    EXPECT_EQ(dialog.jobsTotal.load(), 0) << "something was downloaded after all";

    EXPECT_TRUE(WaitUntil([&] { return dialog.animationThread.load() == nullptr; }, 2000))
        << "the animation thread still runs on the finished page";
    FlushPaint(window);
    // Not dispatching meanwhile: whatever another thread invalidates stays to be seen.
    ::Sleep(500);
    RECT dirty;
    EXPECT_FALSE(::GetUpdateRect(window, &dirty, FALSE))
        << "repaint asked for " << dirty.left << ", " << dirty.top << ", " << dirty.right << ", " << dirty.bottom;
  });
}

}  // namespace
