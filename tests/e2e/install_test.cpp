// Whole installations of the published sample product by the real Instal.exe, against the test
// servers on the build's download, statistics and analytics hosts (with_servers.py starts them
// around this program). Every output of an installation is checked where the user or the
// product would find it: files, version record, shortcuts, registry, campaign file, the requests
// the statistics server received, and the product running at the end.
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/instal_process.h"
#include "e2e/installation.h"
#include "e2e/installer_driver.h"
#include "e2e/planted_libraries.h"
#include "installer_config.h"
#include "resources/resource.h"
#include "support/artwork.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"
#include "system/product_launch.h"
#include "telemetry/device_id.h"

namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kStepTimeoutMs = 60000;
// A whole download phase on loopback takes seconds; the bound only catches a hang.
constexpr DWORD kFinishTimeoutMs = 120000;

// A blank (the uninstall command must be quoted) and "乗", whose second GBK byte is 0x5C.
const std::string kChosenParent = "C:\\安装 e2e乗";
const std::string kChosenDir = kChosenParent + "\\Tolvar";
constexpr char kNetworkFailureLine[] = "连接服务器失败，请检查网络。网络正常后，系统将自动进行安装。";
constexpr char kCloseQuestion[] = "尊敬的用户,当前系统正在执行安装,你确定要退出安装操作么?";
// Where main.exe finds the marker file to write: a copy that the desktop shell starts has the
// shell's environment, so the registry carries the name.
const RegistryKey kMarkerKey{HKEY_CURRENT_USER, "Software\\Brenlo sample"};
constexpr char kMarkerValue[] = "Marker";
constexpr char kProductTitle[] = "Brenlo 行情";
constexpr char kOlderEditionRecordVariable[] = "OLDER_EDITION_RECORD";
constexpr DWORD kExitCodeOnRequest = 2;  // main.exe's, after agreeing to exit

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The file name of the program that started process `id`, or "" when it cannot be told.
std::string ParentProgram(DWORD id) {
  const HANDLE raw = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (raw == INVALID_HANDLE_VALUE) return std::string();
  UniqueKernelHandle snapshot(raw);
  std::map<DWORD, PROCESSENTRY32> processes;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(raw, &entry); more; more = ::Process32Next(raw, &entry))
    processes[entry.th32ProcessID] = entry;
  const auto child = processes.find(id);
  if (child == processes.end()) return std::string();
  const auto parent = processes.find(child->second.th32ParentProcessID);
  return parent == processes.end() ? std::string() : parent->second.szExeFile;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The text the installer shows for `done` of `total` files: a 32-bit fraction, times 100,
// truncated.
std::string PercentageText(int done, int total) {
  const float fraction = static_cast<float>(done) / static_cast<float>(total);
  return "..." + std::to_string(static_cast<int>(fraction * 100.0)) + "%";
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(primary_.valid() && secondary_.valid() && stats_.valid())
        << "run this program under tests/support/with_servers.py with servers primary, secondary and stats";
    for (const TestServerClient* server : {&primary_, &secondary_, &stats_})
      ASSERT_TRUE(server->Reset()) << "test server " << server->hostPort() << " does not answer";
    ASSERT_FALSE(releaseFolder_.empty()) << "no published release in " << SampleReleaseDir();
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    CleanPrefix({kChosenParent});
  }

  void TearDown() override {
    primary_.Reset();
    secondary_.Reset();
    ::RegDeleteKeyA(kMarkerKey.root, kMarkerKey.path.c_str());
    ::SetEnvironmentVariableA(kOlderEditionRecordVariable, nullptr);
    CleanPrefix({kChosenParent});
    ::CoUninitialize();
  }

  std::string ReleasePath(const std::string& relative) const {
    return "/zentrix/update/" + releaseFolder_ + "/" + WithSlashes(relative);
  }

  // The same faults on both download hosts, so that neither can stand in for the other.
  void SetDownloadFaults(const std::string& json) {
    ASSERT_TRUE(primary_.SetFaults(json));
    ASSERT_TRUE(secondary_.SetFaults(json));
  }

  // Holds the download at all but one file: main.exe answers 503 until the faults are cleared,
  // and the installer fetches it again and again meanwhile.
  void HoldMainExe() {
    SetDownloadFaults("{\"" + ReleasePath("main.exe") + "\": {\"status\": 503}}");
  }

  int ProductFileRequests() const {
    int count = 0;
    for (const std::string& file : productFiles_)
      count += primary_.RequestCount(ReleasePath(file)) + secondary_.RequestCount(ReleasePath(file));
    return count;
  }

  // Starts the installer, puts the install folder in place and presses install; returns the
  // window once it left the ready page, or null after a failure. With nothing to download the
  // installing page may last only one timer tick, so the finished page counts as well.
  HWND StartInstall(InstalProcess& installer, const std::string& dir) {
    HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
    EXPECT_NE(window, nullptr) << "no installer window";
    if (!window) return nullptr;
    if (dir == kProposedInstallDir) {
      EXPECT_EQ(DialogItemText(window, IDC_INSTALL_DIR), dir);
    } else {
      const std::string problem = ChooseInstallFolder(installer, window, ParentFolderOf(dir), dir);
      EXPECT_EQ(problem, "") << "choosing the install folder";
      if (!problem.empty()) return nullptr;
    }
    // Posted: the command may wait for a begin record on the way, or show a message box.
    EXPECT_TRUE(PostClick(window, IDC_INSTALL));
    const bool left = WaitUntil(
        [&] { return !::IsWindow(window) || ShownPage(window) == kInstallingPage || ShownPage(window) == kFinishedPage; },
        kStepTimeoutMs);
    EXPECT_TRUE(left && ::IsWindow(window))
        << "the install button did not lead to the installing page: " << DescribeInstaller(window);
    return left && ::IsWindow(window) ? window : nullptr;
  }

  static std::string ParentFolderOf(const std::string& dir) { return dir.substr(0, dir.rfind("\\Tolvar")); }

  // A whole installation into the proposed folder, then the installer closed from its finished
  // page.
  void InstallAndClose() {
    InstalProcess installer;
    HWND window = StartInstall(installer, kProposedInstallDir);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    ASSERT_TRUE(installer.WaitForExit(kStepTimeoutMs)) << "the finished page's close button did not end it";
  }

  void ExpectProductFiles(const std::string& dir) const {
    for (const std::string& file : productFiles_) {
      const std::string installed = ReadBytes(dir + "\\" + file);
      const std::string built = ReadBytes(SampleProductDir() + "\\" + file);
      EXPECT_TRUE(installed == built) << file << ": " << installed.size() << " bytes installed, " << built.size()
                                      << " published";
    }
  }

  void ExpectVersionRecord(const std::string& dir) const {
    const std::string record = dir + "\\data\\update\\version.ini";
    char value[260] = {};
    ::GetPrivateProfileStringA("VersionInfo", "CurrentVersion", "", value, sizeof value, record.c_str());
    EXPECT_EQ(std::string(value), PublishedReleaseValue("Version")) << record;
    // The completion report writes the time after its requests, on its own thread.
    std::string useTime;
    EXPECT_TRUE(WaitUntil(
        [&] {
          char text[260] = {};
          ::GetPrivateProfileStringA("Instal", "UseTime", "", text, sizeof text, record.c_str());
          useTime = text;
          return !useTime.empty();
        },
        kStepTimeoutMs))
        << record << " has no [Instal] UseTime";
    EXPECT_EQ(useTime.find_first_not_of("0123456789"), std::string::npos) << "UseTime=" << useTime;
  }

  static void ExpectShortcuts(const std::string& dir) {
    const ShortcutPaths links = Shortcuts();
    const std::string program = dir + "\\main.exe";
    for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuProduct})
      EXPECT_EQ(LinkTarget(link), program) << link;
    EXPECT_EQ(LinkTarget(links.startMenuUninstall), dir + "\\uninstal.exe") << links.startMenuUninstall;
    EXPECT_EQ(ReadBytes("c:\\log.txt"), DesktopFolder() + "\r\n" + program + "\r\nOK!\r\n") << "c:\\log.txt";
  }

  static void ExpectUninstallEntry(const std::string& dir) {
    // The test prefix proposes the drive root, so the entry is the machine's.
    const RegistryKey key = MachineUninstallKey();
    struct Value {
      const char* name;
      std::string data;
    } values[] = {
        {"DisplayName", "Brenlo"},
        {"UninstallString", Quoted(dir + "\\uninstal.exe")},
        {"Publisher", "Velmora"},
    };
    for (const Value& v : values) {
      bool found = false;
      DWORD size = 0;
      EXPECT_EQ(ReadRegistryText(key, v.name, &found, &size), v.data) << key.Describe() << " " << v.name;
      EXPECT_TRUE(found) << key.Describe() << " " << v.name << " (REG_SZ)";
      EXPECT_EQ(size, v.data.size() + 1) << v.name << ": stored with its terminating zero";
    }
    EXPECT_FALSE(KeyExists(UninstallKeys()[0])) << "a per-user entry as well";
  }

  static void ExpectCampaignFile(const std::string& dir) {
    const std::string expected = ReadBytes(SourceDir() + "\\tests\\system\\fixtures\\productid_4001.xml");
    ASSERT_EQ(expected.size(), 127u);
    EXPECT_EQ(ReadBytes(dir + "\\data\\productid.xml"), expected);
  }

  // The begin record (only over an earlier installation), the completion record and the two
  // analytics events.
  void ExpectReports(int beginRecords) const {
    const std::string device = GetDeviceId();
    const std::string completion = "/tools/pustat2/product/statistics/4001/1/" + device + "/install";
    EXPECT_TRUE(WaitUntil([&] { return stats_.RequestCount(completion) >= 1; }, kStepTimeoutMs))
        << "no completion record " << completion;
    EXPECT_EQ(stats_.RequestCount("/tools/pustat2/product/statistics/4001/0/" + device + "/install"), beginRecords);

    EXPECT_TRUE(WaitUntil([&] { return stats_.RequestCount("/i") >= 2; }, kStepTimeoutMs))
        << stats_.RequestCount("/i") << " analytics requests";
    const std::string begin = PercentDecoded(stats_.RequestHead("/i", 0));
    EXPECT_NE(begin.find("[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]"),
              std::string::npos)
        << begin;
    const std::string install = PercentDecoded(stats_.RequestHead("/i", -1));
    for (const std::string& part : {std::string("\"key\":\"install\""),
                                    "\"app_version\":\"" + PublishedReleaseValue("Version") + "\"",
                                    std::string("\"product_id\":\"4001\""), "device_id=" + device + "&"})
      EXPECT_NE(install.find(part), std::string::npos) << part << " in " << install;
  }

  void ExpectInstalled(const std::string& dir, int beginRecords) {
    SCOPED_TRACE("installed into " + dir);
    ExpectProductFiles(dir);
    ExpectVersionRecord(dir);
    ExpectShortcuts(dir);
    ExpectUninstallEntry(dir);
    ExpectCampaignFile(dir);
    ExpectReports(beginRecords);
  }

  TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  TestServerClient stats_ = TestServerClient::FromEnvironment("STATS");
  std::string releaseFolder_ = PublishedReleaseValue("Folder");
  std::vector<std::string> productFiles_ = FilesBelow(SampleProductDir());
  ScratchFolder scratch_{"e2e_install"};
};

TEST_F(Install, FreshInstallIntoAChosenFolderLeavesEveryOutputAndStartsTheProduct) {
  const std::string marker = scratch_ / "main-started.txt";
  ASSERT_TRUE(WriteRegistryText(kMarkerKey, kMarkerValue, marker));
  HoldMainExe();
  InstalProcess installer;
  HWND window = StartInstall(installer, kChosenDir);
  ASSERT_NE(window, nullptr);

  // All files but main.exe arrive; the page shows that fraction and stays there.
  const int total = static_cast<int>(productFiles_.size());
  const std::string percentage = PercentageText(total - 1, total);
  ASSERT_TRUE(WaitUntil([&] { return DialogItemText(window, IDC_PROGRESS_TEXT) == percentage; }, kStepTimeoutMs))
      << "expected \"" << percentage << "\": " << DescribeInstaller(window);
  const float fraction = static_cast<float>(total - 1) / static_cast<float>(total);
  std::string barProblem;
  ScreenCapture installing;
  EXPECT_TRUE(WaitUntil(
      [&] {
        installing = CaptureWindow(window);
        return BarShows(installing, fraction, barProblem);
      },
      kStepTimeoutMs))
      << "the bar does not show " << percentage << ": " << barProblem;
  CaptureWindow(window, "e2e-installing-page");
  EXPECT_NE(DialogItemText(window, IDC_STATUS), "") << "no status line";

  ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
  ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
  const ScreenCapture artwork = PageArtwork(kFinishedPage);
  ASSERT_EQ(artwork.width, 600) << "finished.jpg could not be decoded";
  // Places away from the buttons show the finished picture, and nothing of the installing page
  // (its mark and its bar) once the page has been painted.
  std::string difference;
  EXPECT_TRUE(WaitUntil([&] { return ShowsPageArtwork(CaptureWindow(window), kFinishedPage, artwork, difference); },
                        kStepTimeoutMs))
      << "pixels of the finished page differ from finished.jpg at" << difference;
  CaptureWindow(window, "e2e-finished-page");

  ExpectInstalled(kChosenDir, 0);

  ASSERT_TRUE(PostClick(window, IDC_LAUNCH));
  EXPECT_TRUE(installer.WaitForExit(kStepTimeoutMs)) << "立即体验 did not end the installer";
  ASSERT_TRUE(WaitUntil([&] { return FileExists(marker); }, kStepTimeoutMs)) << "main.exe did not start";
  const std::string started = ReadBytes(marker);
  EXPECT_NE(started.find("\r\ncwd=" + kChosenDir + "\r\n"), std::string::npos) << started;
  HWND product = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (product = ::FindWindowA(kProductWindowClass, kProductTitle)) != nullptr; },
                        kStepTimeoutMs))
      << "no product window";
  DWORD productId = 0;
  ::GetWindowThreadProcessId(product, &productId);
  EXPECT_NE(started.find("pid=" + std::to_string(productId) + "\r\n"), std::string::npos) << started;
  // The installer runs elevated; the product must run with the user's own rights, so the desktop
  // shell starts it wherever the shell offers the way.
  if (ShellLaunchAvailable()) {
    EXPECT_STRCASEEQ(ParentProgram(productId).c_str(), "explorer.exe") << "main.exe was not started by the shell";
  } else {
    std::printf("the desktop shell offers no IShellDispatch2 here: main.exe was started directly\n");
  }
}

// An elevated program started from the Downloads folder must load no library that lies beside it
// (a web page can place one there unasked), and the uninstaller none from the temporary folder,
// where its elevated second copy used to run from. Marker libraries (tests/e2e/markers) stand in
// for such files, under the names of libraries that are no known DLLs and that the programs or
// the system libraries they use may load. version and zlib1 are not among them: Wine's own user32
// imports both, so Wine loads them before any code of a program runs, while Windows' user32
// imports neither; no program could keep them out under Wine, and on Windows none has to.
TEST_F(Install, FromTheDownloadsFolderTheInstallerAndTheUninstallerLoadNoLibraryPlacedBesideThem) {
  char profile[MAX_PATH] = {};
  const DWORD profileLength = ::GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  ASSERT_TRUE(profileLength > 0 && profileLength < MAX_PATH);
  char temp[MAX_PATH] = {};
  const DWORD tempLength = ::GetTempPathA(MAX_PATH, temp);
  ASSERT_TRUE(tempLength > 1 && tempLength < MAX_PATH);
  AddedFolders added;
  const std::string downloads = std::string(profile, profileLength) + "\\Downloads";
  ASSERT_TRUE(added.Create(downloads));
  const std::string installer = downloads + "\\Instal.exe";
  ASSERT_TRUE(::CopyFileA(InstalProcess::ExecutablePath().c_str(), installer.c_str(), FALSE));
  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { ::DeleteFileA(path.c_str()); }
  } installerCopy{installer};
  PlantedLibraries planted({downloads, std::string(temp, tempLength - 1)});
  ASSERT_TRUE(planted.planted()) << "no marker libraries in " << BinaryDir() << "\\markers";
  const NativeFirstLoading nativeFirst(planted.names());
  ASSERT_TRUE(nativeFirst.active()) << "Wine's DllOverrides key could not be written";

  {
    InstalProcess process(installer);
    HWND window = StartInstall(process, kProposedInstallDir);
    ASSERT_NE(window, nullptr) << "loads so far:\n" << planted.Loads();
    ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    EXPECT_TRUE(process.WaitForExit(kStepTimeoutMs)) << "the finished page's close button did not end it";
  }
  ExpectProductFiles(kProposedInstallDir);

  const std::string report = scratch_ / "uninstall-report.txt";
  ChildProcess uninstaller(std::string(kProposedInstallDir) + "\\uninstal.exe", "/S /report " + Quoted(report));
  EXPECT_TRUE(uninstaller.WaitForExit(kStepTimeoutMs)) << "the uninstaller did not end";
  EXPECT_TRUE(WaitUntil([&] { return FileExists(report); }, kStepTimeoutMs)) << "the uninstaller wrote no report";
  EXPECT_EQ(ReadBytes(report).find("result=ok\r\n"), 0u) << ReadBytes(report);

  EXPECT_EQ(planted.Loads(), "") << "libraries placed beside the programs were loaded";
}

TEST_F(Install, AnUntickedAgreementBlocksTheInstallButton) {
  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SendClick(window, IDC_AGREE));
  ASSERT_EQ(CheckState(window, IDC_AGREE), 0);
  // The click returns once the handler did whatever it does.
  ASSERT_TRUE(SendClick(window, IDC_INSTALL));
  FlushPaint(window);
  CaptureWindow(window, "e2e-agreement-unticked");
  EXPECT_EQ(ShownPage(window), kReadyPage) << DescribeInstaller(window);
  EXPECT_FALSE(FileExists(kProposedInstallDir)) << "the install folder was made";
  EXPECT_EQ(primary_.RequestCount() + secondary_.RequestCount(), 0) << "the download began";

  // Ticked again, the same button installs.
  ASSERT_TRUE(SendClick(window, IDC_AGREE));
  ASSERT_TRUE(PostClick(window, IDC_INSTALL));
  EXPECT_TRUE(WaitForPage(window, kInstallingPage, kStepTimeoutMs))
      << "ticked again, the install button did not install: " << DescribeInstaller(window);
}

TEST_F(Install, TheCustomInstallButtonTogglesTheHeightInPlace) {
  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  RECT before{};
  ::GetWindowRect(window, &before);
  for (int expected : {450, 300, 450}) {
    ASSERT_TRUE(SendClick(window, IDC_CUSTOM));
    EXPECT_EQ(ClientHeight(window), expected);
    RECT now{};
    ::GetWindowRect(window, &now);
    EXPECT_EQ(now.left, before.left);
    EXPECT_EQ(now.top, before.top);
    EXPECT_EQ(now.right - now.left, 600);
  }
  // Installing shrinks the stretched window back.
  ASSERT_TRUE(PostClick(window, IDC_INSTALL));
  ASSERT_TRUE(WaitForPage(window, kInstallingPage, kStepTimeoutMs)) << DescribeInstaller(window);
  EXPECT_EQ(ClientHeight(window), 300);
}

TEST_F(Install, CloseAsksOnTheReadyAndInstallingPagesButNotOnTheFinishedPage) {
  HoldMainExe();
  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr);

  for (int page : {kReadyPage, kInstallingPage}) {
    SCOPED_TRACE("page " + std::to_string(page));
    if (page == kInstallingPage) {
      ASSERT_TRUE(PostClick(window, IDC_INSTALL));
      ASSERT_TRUE(WaitForPage(window, kInstallingPage, kStepTimeoutMs)) << DescribeInstaller(window);
    }
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    HWND question = WaitForMessageDialog(installer, window, kCloseQuestion, kStepTimeoutMs);
    ASSERT_NE(question, nullptr) << "the close button asked nothing";
    ASSERT_TRUE(PostClick(question, IDC_MSG_CONTINUE));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(question); }, kStepTimeoutMs));
    EXPECT_TRUE(installer.running());
    EXPECT_EQ(ShownPage(window), page);
  }

  ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
  ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
  ASSERT_TRUE(PostClick(window, IDC_CLOSE));
  EXPECT_TRUE(installer.WaitForExit(kStepTimeoutMs))
      << "the finished page did not close"
      << (WaitForMessageDialog(installer, window, kCloseQuestion, 0) ? " (it asked the close question)" : "");
}

// Closing while files arrive: a worker that is receiving ends within one read, one whose read
// waits on a silent server is ended by force after its 5 s; either way the process is gone at
// once after that, so no staged file stays locked and the next run installs everything.
TEST_F(Install, ClosingWhileFilesArriveEndsTheProcessAtOnceAndTheNextRunInstalls) {
  // About 16 KiB/s: main.exe alone would take a quarter of a minute.
  const std::string slow = "{\"rate\": 16384}";
  const std::string silent = "{\"stall_after\": 0, \"stall_seconds\": 60}";
  const std::string slowLarge = "{\"rate\": 16384, \"generate\": 1048576}";
  // Under Wine on Xvfb, hiding each window (the question, then the installer's) waits up to 2 s
  // for a window manager that is not there; that is in these bounds too.
  constexpr DWORD kGoneWithinMs = 7000;
  constexpr DWORD kWorkerStopWaitMs = 5000;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> faults;  // product file, its fault
    bool escape;  // Esc on the installing page; otherwise the close button and its question
    DWORD goneWithinMs;
  } cases[] = {
      {"close button, main.exe arriving at 16 KiB/s", {{"main.exe", slow}}, false, kGoneWithinMs},
      // The three workers each on a file that arrives slowly (capital.ini as 1 MiB of other bytes).
      {"Esc, three files arriving at 16 KiB/s",
       {{"main.exe", slow}, {"uninstal.exe", slow}, {"capital.ini", slowLarge}}, true, kGoneWithinMs},
      // Left to the forced end after the worker's wait: nothing arrives, so there is no next read.
      {"close button, main.exe's server silent", {{"main.exe", silent}}, false, kGoneWithinMs + kWorkerStopWaitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleanPrefix();
    std::string faults = "{";
    for (const auto& fault : c.faults) {
      if (faults.size() > 1) faults += ", ";
      faults += "\"" + ReleasePath(fault.first) + "\": " + fault.second;
    }
    SetDownloadFaults(faults + "}");
    {
      InstalProcess installer;
      HWND window = StartInstall(installer, kProposedInstallDir);
      ASSERT_NE(window, nullptr);
      auto requested = [&](const std::string& file) {
        return primary_.RequestCount(ReleasePath(file)) + secondary_.RequestCount(ReleasePath(file)) >= 1;
      };
      for (const auto& fault : c.faults) {
        ASSERT_TRUE(WaitUntil([&] { return requested(fault.first); }, kStepTimeoutMs))
            << fault.first << " was never asked for: " << DescribeInstaller(window);
      }
      WaitUntil([] { return false; }, 1000);  // bytes are on their way meanwhile
      ASSERT_EQ(ShownPage(window), kInstallingPage) << DescribeInstaller(window);

      DWORD closedAt = 0;
      if (c.escape) {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui);
        closedAt = ::GetTickCount();
        ASSERT_TRUE(::PostMessageA(gui.hwndFocus ? gui.hwndFocus : window, WM_KEYDOWN, VK_ESCAPE, 0x00010001));
      } else {
        ASSERT_TRUE(PostClick(window, IDC_CLOSE));
        HWND question = WaitForMessageDialog(installer, window, kCloseQuestion, kStepTimeoutMs);
        ASSERT_NE(question, nullptr) << "the close button asked nothing";
        closedAt = ::GetTickCount();
        ASSERT_TRUE(PostClick(question, IDC_MSG_CANCEL));
      }
      const bool gone = installer.WaitForExit(kStepTimeoutMs);
      const DWORD goneAfterMs = ::GetTickCount() - closedAt;
      ASSERT_TRUE(gone) << "the installer still runs " << kStepTimeoutMs << " ms after the close";
      EXPECT_LT(goneAfterMs, c.goneWithinMs) << "the installer ended " << goneAfterMs << " ms after the close";
    }

    // The mutex went with the process, and no staged file is held: the next run installs all.
    ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
    InstalProcess second;
    HWND window = StartInstall(second, kProposedInstallDir);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(second.FindMessageBox("已有一个安装程序正在运行"), nullptr);
    ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
    ExpectProductFiles(kProposedInstallDir);
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    ASSERT_TRUE(second.WaitForExit(kStepTimeoutMs));
  }
}

// The window is gone before the completion report is: the process waits for the report while its
// host is slow, so the completion record gets there and UseTime is written.
TEST_F(Install, TheCompletionReportArrivesFromASlowHostAfterTheFinishedPageClosed) {
  const std::string completion = "/tools/pustat2/product/statistics/4001/1/" + GetDeviceId() + "/install";
  // The analytics endpoint is on the same host here, so both of the report's requests wait: 10 s
  // in all, more than the 2 s Wine takes to hide the window plus the 5 s the process used to give
  // the report.
  ASSERT_TRUE(stats_.SetFaults("{\"/i\": {\"delay\": 5}, \"" + completion + "\": {\"delay\": 5}}"));
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  EXPECT_EQ(stats_.RequestCount(completion), 1) << "no completion record";
  // Written after both answers, before the process ended.
  const std::string record = std::string(kProposedInstallDir) + "\\data\\update\\version.ini";
  char useTime[260] = {};
  ::GetPrivateProfileStringA("Instal", "UseTime", "", useTime, sizeof useTime, record.c_str());
  EXPECT_NE(std::string(useTime), "") << record << " has no [Instal] UseTime";
}

TEST_F(Install, ANetworkOutageShowsTheFailureLineAndTheInstallationRecovers) {
  // No host can give update.ini: one answers 503, the other closes the connection mid-answer.
  const std::string updateIni = "/zentrix/update/update.ini";
  ASSERT_TRUE(primary_.SetFaults("{\"" + updateIni + "\": {\"status\": 503}}"));
  ASSERT_TRUE(secondary_.SetFaults("{\"" + updateIni +
                                   "\": {\"status\": 500, \"close_after\": 0, \"content_length\": 1000}}"));
  InstalProcess installer;
  HWND window = StartInstall(installer, kProposedInstallDir);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return DialogItemText(window, IDC_STATUS) == kNetworkFailureLine; }, kStepTimeoutMs))
      << "no connection-failure line: " << DescribeInstaller(window);
  // The text is in the control before it is on the screen: let the repaint happen first.
  WaitUntil([] { return false; }, 600);
  CaptureWindow(window, "e2e-network-failure");
  EXPECT_EQ(ShownPage(window), kInstallingPage);

  ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
  ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
  ExpectProductFiles(kProposedInstallDir);
}

TEST_F(Install, AReinstallOverAnInstallationDownloadsNoProductFileAndFinishes) {
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  for (const TestServerClient* server : {&primary_, &secondary_, &stats_}) ASSERT_TRUE(server->Reset());
  ::DeleteFileA("c:\\log.txt");

  InstalProcess installer;
  HWND window = StartInstall(installer, kProposedInstallDir);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
  EXPECT_GE(primary_.RequestCount("/zentrix/update/update.ini") + secondary_.RequestCount("/zentrix/update/update.ini"),
            1);
  EXPECT_EQ(ProductFileRequests(), 0) << "product files were downloaded again";
  // The earlier installation's campaign file makes the install command send a begin record.
  ExpectInstalled(kProposedInstallDir, 1);
}

TEST_F(Install, AReinstallFirstRemovesTheOlderEditionAndEndsTheRunningProduct) {
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  for (const TestServerClient* server : {&primary_, &secondary_, &stats_}) ASSERT_TRUE(server->Reset());
  ::DeleteFileA("c:\\log.txt");

  ChildProcess product(std::string(kProposedInstallDir) + "\\main.exe", "");
  ASSERT_NE(product.WaitForWindow(kProductWindowClass, kProductTitle, kStepTimeoutMs), nullptr)
      << "the installed main.exe shows no window";
  // The older edition's uninstaller stays a moment and leaves its wizard up a while longer.
  const std::string setup = scratch_ / "Zentrix 旧版\\setup.exe";
  MakeSureFolderPathExists(setup);
  ASSERT_TRUE(::CopyFileA((BinaryDir() + "\\fixtures\\setup.exe").c_str(), setup.c_str(), FALSE));
  const std::string record = scratch_ / "older-edition.txt";
  ::SetEnvironmentVariableA(kOlderEditionRecordVariable, record.c_str());
  ASSERT_TRUE(WriteRegistryText(OlderEditionKeys()[0], "UninstallString", Quoted(setup) + " -l0x0804 /run 300 /wizard 1500"));

  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr) << "no installer window";
  // Seen as soon as it showed: by then the uninstaller and its wizard have ended and the running
  // copy has left on the exit request.
  const std::string uninstaller = ReadBytes(record);
  const std::string wizard = ReadBytes(record + ".wizard");
  EXPECT_NE(uninstaller.find("\r\ncommandLine= -l0x0804 /run 300 /wizard 1500\r\n"), std::string::npos) << uninstaller;
  EXPECT_NE(uninstaller.find("\r\nended="), std::string::npos) << "the uninstaller had not ended: " << uninstaller;
  EXPECT_NE(wizard.find("\r\nended="), std::string::npos) << "the wizard had not ended: " << wizard;
  EXPECT_TRUE(product.WaitForExit(0)) << "main.exe still ran";
  EXPECT_EQ(product.ExitCode(), kExitCodeOnRequest) << "main.exe did not leave on the exit request";

  HWND installing = StartInstall(installer, kProposedInstallDir);
  ASSERT_NE(installing, nullptr);
  ASSERT_TRUE(WaitForPage(installing, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(installing);
  ExpectInstalled(kProposedInstallDir, 1);
}

TEST_F(Install, TheUninstallerRemovesWhatTheInstallerMade) {
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  const std::string dir = kProposedInstallDir;
  const std::string report = scratch_ / "uninstall-report.txt";
  const std::string program = dir + "\\uninstal.exe";
  std::string line = Quoted(program) + " /S /report " + Quoted(report);
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(::CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
  ::CloseHandle(started.hThread);
  UniqueKernelHandle process(started.hProcess);
  ASSERT_EQ(::WaitForSingleObject(process.get(), kStepTimeoutMs), WAIT_OBJECT_0);
  ASSERT_TRUE(WaitUntil([&] { return FileExists(report); }, kStepTimeoutMs)) << "the uninstaller wrote no report";
  EXPECT_EQ(ReadBytes(report).find("result=ok\r\n"), 0u) << ReadBytes(report);

  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists("C:\\Maroven"));
  const ShortcutPaths links = Shortcuts();
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuFolder})
    EXPECT_FALSE(FileExists(link)) << link;
  for (const RegistryKey& key : UninstallKeys()) EXPECT_FALSE(KeyExists(key)) << key.Describe();
}

// Unattended installs (/S): exit codes instead of windows, and the log instead of messages.

constexpr DWORD kExitBadSwitches = 1;
constexpr DWORD kExitFolderFailed = 2;
constexpr DWORD kExitTimedOut = 3;
constexpr DWORD kExitFilesInUse = 4;
constexpr DWORD kExitAlreadyRunning = 5;
constexpr char kAlreadyRunning[] = "已有一个安装程序正在运行";

std::string TempFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  return std::string(folder, length);
}

// How a silent run went: its exit code, and the most top-level windows (hidden ones included)
// it had at any moment while it was watched.
struct WatchedRun {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  int mostWindows = 0;
};

// Watches the installer until it ends or the time runs out; `meanwhile` runs between looks.
WatchedRun Watch(InstalProcess& installer, DWORD timeoutMs, const std::function<void()>& meanwhile = {}) {
  WatchedRun run;
  const DWORD start = ::GetTickCount();
  while (!run.ended && ::GetTickCount() - start < timeoutMs) {
    run.mostWindows = std::max(run.mostWindows, installer.WindowCount());
    if (meanwhile) meanwhile();
    run.ended = installer.WaitForExit(5);
  }
  run.exitCode = installer.ExitCode();
  return run;
}

TEST_F(Install, SilentInstallIntoAFolderWithBlanksAndGbkShowsNoWindowAndLeavesEveryOutput) {
  const std::string marker = scratch_ / "main-started.txt";
  ASSERT_TRUE(WriteRegistryText(kMarkerKey, kMarkerValue, marker));
  const std::string log = scratch_ / "silent install.log";
  // /D= comes last and unquoted, blanks and the 0x5C trail byte of 乗 included.
  InstalProcess installer(InstalProcess::ExecutablePath(), "/s \"/LOG=" + log + "\" /D=" + kChosenDir);
  ASSERT_TRUE(installer.started());
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << "still running; log:\n" << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0) << "the silent install made a window";

  ExpectInstalled(kChosenDir, 0);
  EXPECT_FALSE(FileExists(kProposedInstallDir)) << "the proposed folder was used as well";
  EXPECT_FALSE(FileExists(marker)) << "the product was started";
  EXPECT_EQ(::FindWindowA(kProductWindowClass, kProductTitle), nullptr);

  const std::string text = ReadBytes(log);
  for (const std::string& line :
       {"switches: /s \"/LOG=" + log + "\" /D=" + kChosenDir, "install folder " + kChosenDir,
        std::string("progress 10 %"), std::string("progress 100 %"), std::string("fetched \\main.exe: "),
        std::string("result: installed, exit code 0\r\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  EXPECT_EQ(text.find(INSTALLER_ANALYTICS_KEY), std::string::npos) << "the analytics key is in the log";
}

TEST_F(Install, SilentBadSwitchesExitOneAndTheDefaultLogKeepsThePreviousRun) {
  const std::string log = TempFolder() + "Instal.log";
  ::DeleteFileA(log.c_str());
  ::DeleteFileA((log + ".old").c_str());
  for (const char* arguments : {"/S /FIRST", "/S /TIMEOUT=soon"}) {
    InstalProcess installer(InstalProcess::ExecutablePath(), arguments);
    const WatchedRun run = Watch(installer, kStepTimeoutMs);
    ASSERT_TRUE(run.ended) << arguments;
    EXPECT_EQ(run.exitCode, kExitBadSwitches) << arguments;
    EXPECT_EQ(run.mostWindows, 0) << arguments;
  }
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("/TIMEOUT= needs whole seconds"), std::string::npos) << text;
  EXPECT_NE(text.find("5  another copy of the installer is running"), std::string::npos) << "no usage in\n" << text;
  EXPECT_NE(text.find("result: bad switches, exit code 1"), std::string::npos) << text;
  EXPECT_NE(ReadBytes(log + ".old").find("unknown switch: /FIRST"), std::string::npos) << ReadBytes(log + ".old");
}

TEST_F(Install, SilentInstallExitsTwoWhenTheFolderCannotBeMade) {
  // A file stands where a parent folder would have to be.
  const std::string blocker = scratch_ / "a file";
  ASSERT_TRUE(WriteBytes(blocker, "not a folder"));
  const std::string log = scratch_ / "folder.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S /LOG=" + log + " /D=" + blocker + "\\Tolvar");
  const WatchedRun run = Watch(installer, kStepTimeoutMs);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kExitFolderFailed) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0);
  EXPECT_NE(ReadBytes(log).find("the install folder cannot be created: " + blocker + "\\Tolvar"), std::string::npos)
      << ReadBytes(log);
  EXPECT_EQ(ProductFileRequests(), 0);
}

TEST_F(Install, SilentInstallGivesUpAfterItsTimeOutWithExitThree) {
  HoldMainExe();
  const std::string log = scratch_ / "timeout.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S /TIMEOUT=3 /LOG=" + log);
  const DWORD start = ::GetTickCount();
  const WatchedRun run = Watch(installer, kStepTimeoutMs);
  const DWORD elapsed = ::GetTickCount() - start;
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, kExitTimedOut) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0);
  // 3 s, then at most one worker's 5 s stop wait, and start-up under Wine.
  EXPECT_LT(elapsed, 20000u);
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("the download phase gave up after "), std::string::npos) << text;
  EXPECT_NE(text.find("failed \\main.exe: transfer failed"), std::string::npos) << text;
  EXPECT_NE(text.find("result: the download phase gave up (time-out), exit code 3"), std::string::npos) << text;
}

TEST_F(Install, SilentAndWindowInstallsExcludeEachOtherThroughTheOneMutex) {
  {
    // A window first: the silent install leaves at once.
    InstalProcess window;
    ASSERT_NE(window.WaitForMainWindow(kStartTimeoutMs), nullptr);
    ASSERT_GT(window.WindowCount(), 0) << "the window count sees no window";
    InstalProcess silent(InstalProcess::ExecutablePath(), "/S /LOG=" + (scratch_ / "second.log"));
    const WatchedRun run = Watch(silent, kStepTimeoutMs);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitAlreadyRunning);
    EXPECT_EQ(run.mostWindows, 0);
    EXPECT_TRUE(window.running()) << "the window installer was disturbed";
  }
  // A silent install first, held in its download phase: a window installer says it and closes.
  HoldMainExe();
  const std::string log = scratch_ / "first.log";
  InstalProcess silent(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
  ASSERT_TRUE(WaitUntil([&] { return ReadBytes(log).find("classified ") != std::string::npos; }, kStepTimeoutMs))
      << ReadBytes(log);
  {
    InstalProcess window;
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = window.FindMessageBox(kAlreadyRunning)) != nullptr; }, kStepTimeoutMs))
        << "the window installer did not say another one runs";
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(window.WaitForExit(kStepTimeoutMs)) << "the window installer did not close";
  }
  ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
  const WatchedRun run = Watch(silent, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0);
}

TEST_F(Install, SilentLogTellsAFallbackARetryAResumeAndAFileInUseWhichExitsFour) {
  // The primary host cannot give update.ini; quotes.csv breaks off once; the installed main.exe
  // is held open without sharing, so it cannot be replaced.
  ASSERT_TRUE(primary_.SetFaults("{\"/zentrix/update/update.ini\": {\"status\": 503}}"));
  ASSERT_TRUE(secondary_.SetFaults("{\"" + ReleasePath("data\\quotes.csv") +
                                   "\": {\"close_after\": 3, \"times\": 1}}"));
  const std::string held = std::string(kProposedInstallDir) + "\\main.exe";
  ASSERT_TRUE(WriteBytes(held, "an older main.exe"));
  UniqueFile inUse(::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(inUse.valid());
  const std::string log = scratch_ / "in use.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  inUse.reset();
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, kExitFilesInUse) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0) << "the file-move notice was shown";
  // The rest is done, as after the window's notice.
  ExpectShortcuts(kProposedInstallDir);
  ExpectUninstallEntry(kProposedInstallDir);
  ExpectCampaignFile(kProposedInstallDir);

  const std::string text = ReadBytes(log);
  const std::string primaryBase = "http://" + primary_.hostPort() + "/zentrix/update";
  const std::string secondaryBase = "http://" + secondary_.hostPort() + "/zentrix/update";
  for (const std::string& line : {
           "GET " + primaryBase + "/update.ini: status 503, failed",
           "GET " + secondaryBase + "/update.ini: status 200, fetched",
           "release " + secondaryBase + "/" + releaseFolder_ + ", version " + PublishedReleaseValue("Version"),
           std::string("failed \\data\\quotes.csv: transfer failed (status 200), 3 bytes received, try 1, "),
           std::string("pause 0.500 s: before \\data\\quotes.csv is fetched again"),
           std::string("resumed from 3 \\data\\quotes.csv: "),
           std::string("not moved into place (in use or access denied): \\main.exe"),
           std::string("shortcuts (desktop yes, quick launch yes, start menu)"),
           std::string("result: files could not be moved into place (in use); the rest is done, exit code 4"),
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  EXPECT_EQ(text.find(INSTALLER_ANALYTICS_KEY), std::string::npos) << "the analytics key is in the log";
}

TEST_F(Install, SilentInstallKilledMidFileResumesFromTheSidecarInTheNextRun) {
  // main.exe stalls after its first 20 reads' worth of bytes (a read may wait for a full
  // buffer), in the first answer only.
  constexpr uint64_t kArrived = 20 * 10240;
  SetDownloadFaults("{\"" + ReleasePath("main.exe") + "\": {\"stall_after\": " + std::to_string(kArrived) +
                    ", \"cut_times\": 1}}");
  const std::string staged = std::string(kProposedInstallDir) + "\\data\\update\\main.exe";
  const std::string sidecar = staged + ".instal-resume";
  {
    InstalProcess first(InstalProcess::ExecutablePath(), "/S /LOG=" + (scratch_ / "first.log"));
    ASSERT_TRUE(WaitUntil(
        [&] {
          WIN32_FILE_ATTRIBUTE_DATA data;
          return ::GetFileAttributesExA(staged.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == kArrived;
        },
        kStepTimeoutMs))
        << "main.exe never reached " << kArrived << " bytes; log:\n" << ReadBytes(scratch_ / "first.log");
    ASSERT_TRUE(FileExists(sidecar)) << "no sidecar while main.exe arrives";
    ASSERT_TRUE(first.Kill());
  }
  ASSERT_TRUE(FileExists(sidecar)) << "the sidecar did not survive the killed run";

  const std::string log = scratch_ / "second.log";
  InstalProcess second(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
  const WatchedRun run = Watch(second, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  ExpectProductFiles(kProposedInstallDir);
  EXPECT_FALSE(FileExists(sidecar)) << "the sidecar outlived the verified file";
  EXPECT_NE(ReadBytes(log).find("resumed from " + std::to_string(kArrived) + " \\main.exe: "), std::string::npos)
      << ReadBytes(log);
  const std::string path = ReleasePath("main.exe");
  const TestServerClient& host = primary_.RequestCount(path) > 0 ? primary_ : secondary_;
  const std::string head = host.RequestHead(path, -1);
  EXPECT_NE(head.find("\r\nRange: bytes=" + std::to_string(kArrived) + "-\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nIf-Range: \""), std::string::npos) << head;
}

TEST_F(Install, WithTheWindowTheUsageAndBadSwitchesGoToAMessageBox) {
  struct Case {
    const char* arguments;
    std::string firstLine;
    DWORD exitCode;
  };
  const Case cases[] = {
      {"/?", "Instal.exe [/S]", 0},
      {"/bogus", "unknown switch: /bogus", kExitBadSwitches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    InstalProcess installer(InstalProcess::ExecutablePath(), c.arguments);
    HWND box = nullptr;
    std::string text;
    ASSERT_TRUE(WaitUntil(
        [&] {
          box = FindProcessWindow(installer.id(), "#32770", "Instal");
          if (!box) return false;
          text = WindowText(::GetDlgItem(box, 0xFFFF));
          return text.find(c.firstLine) == 0;
        },
        kStartTimeoutMs))
        << "no message box beginning \"" << c.firstLine << "\"; last text: " << text;
    EXPECT_NE(text.find("5  another copy of the installer is running"), std::string::npos) << text;
    EXPECT_EQ(installer.FindMessageBox(kAlreadyRunning), nullptr);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(installer.WaitForExit(kStepTimeoutMs));
    EXPECT_EQ(installer.ExitCode(), c.exitCode);
  }
}

TEST_F(Install, AWindowRunLogsWhatItShowedAndHowItEnded) {
  const std::string log = TempFolder() + "Instal.log";
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  const std::string text = ReadBytes(log);
  for (const std::string& line : {std::string("switches: (none)"), std::string("install folder ") + kProposedInstallDir,
                                  std::string("download phase done, "), std::string("finished page shown"),
                                  std::string("result: the window closed, exit code 0\r\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  EXPECT_EQ(text.find(INSTALLER_ANALYTICS_KEY), std::string::npos) << "the analytics key is in the log";
}

TEST_F(Install, WithTheWindowTheFolderAndShortcutSwitchesPresetTheReadyPage) {
  InstalProcess installer(InstalProcess::ExecutablePath(), "/NOSHORTCUTS /D=" + kChosenDir);
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr) << "no installer window";
  EXPECT_EQ(DialogItemText(window, IDC_INSTALL_DIR), kChosenDir);
  EXPECT_EQ(CheckState(window, IDC_DESKTOP_SHORTCUT), 0);
  EXPECT_EQ(CheckState(window, IDC_QUICK_LAUNCH), 0);
  EXPECT_EQ(CheckState(window, IDC_AGREE), 1);
}

}  // namespace
