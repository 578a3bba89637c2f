// Whole installations of the published sample product by the real Instal.exe, against the test
// servers on the build's download, statistics and analytics hosts (with_servers.py starts them
// around this program). Every output of an installation is checked where the user or the
// product would find it: files, version record, shortcuts, registry, campaign file, the requests
// the statistics server received, and the product running at the end.
#include "e2e/install_fixture.h"

namespace {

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

// The user's Downloads folder, or "" when the profile is unknown.
std::string DownloadsFolder() {
  char profile[MAX_PATH] = {};
  const DWORD profileLength = ::GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  if (profileLength == 0 || profileLength >= MAX_PATH) return std::string();
  return std::string(profile, profileLength) + "\\Downloads";
}

// An elevated program started from the Downloads folder must load no library that lies beside it
// (a web page can place one there unasked), and the uninstaller none from the temporary folder,
// where its elevated second copy used to run from. Marker libraries (tests/e2e/markers) stand in
// for such files, under the names of libraries that are no known DLLs and that the programs or
// the system libraries they use may load. version and zlib1 are not among them: Wine's own user32
// imports both, so Wine loads them before any code of a program runs, while Windows' user32
// imports neither; no program could keep them out under Wine, and on Windows none has to.
TEST_F(Install, FromTheDownloadsFolderTheInstallerAndTheUninstallerLoadNoLibraryPlacedBesideThem) {
  const std::string downloads = DownloadsFolder();
  ASSERT_FALSE(downloads.empty());
  char temp[MAX_PATH] = {};
  const DWORD tempLength = ::GetTempPathA(MAX_PATH, temp);
  ASSERT_TRUE(tempLength > 1 && tempLength < MAX_PATH);
  AddedFolders added;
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
  // The uninstaller removed what the installer made.
  EXPECT_FALSE(FileExists(kProposedInstallDir));
  EXPECT_FALSE(FileExists("C:\\Maroven"));
  const ShortcutPaths links = Shortcuts();
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuFolder})
    EXPECT_FALSE(FileExists(link)) << link;
  for (const RegistryKey& key : UninstallKeys()) EXPECT_FALSE(KeyExists(key)) << key.Describe();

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
      // Bytes on their way: every file that arrives has begun to.
      auto receiving = [&](const std::string& file) {
        return primary_.SentBytes(ReleasePath(file)) + secondary_.SentBytes(ReleasePath(file)) > 0;
      };
      for (const auto& fault : c.faults) {
        if (fault.second == silent) continue;
        ASSERT_TRUE(WaitUntil([&] { return receiving(fault.first); }, kStepTimeoutMs)) << fault.first;
      }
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

TEST_F(Install, AReinstallRemovesTheOlderEditionEndsTheRunningProductAndFetchesNoFileInPlace) {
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
  EXPECT_NE(uninstaller.find("\r\ncommandLine=" + Quoted(setup) + " -l0x0804 /run 300 /wizard 1500\r\n"),
            std::string::npos)
      << uninstaller;
  EXPECT_NE(uninstaller.find("\r\nended="), std::string::npos) << "the uninstaller had not ended: " << uninstaller;
  EXPECT_NE(wizard.find("\r\nended="), std::string::npos) << "the wizard had not ended: " << wizard;
  EXPECT_TRUE(product.WaitForExit(0)) << "main.exe still ran";
  EXPECT_EQ(product.ExitCode(), kExitCodeOnRequest) << "main.exe did not leave on the exit request";

  HWND installing = StartInstall(installer, kProposedInstallDir);
  ASSERT_NE(installing, nullptr);
  ASSERT_TRUE(WaitForPage(installing, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(installing);
  // The files in place are the release's: asked for the release, fetched none of them.
  EXPECT_GE(primary_.RequestCount("/zentrix/update/update.ini") + secondary_.RequestCount("/zentrix/update/update.ini"),
            1);
  EXPECT_EQ(ProductFileRequests(), 0) << "product files were downloaded again";
  // The earlier installation's campaign file makes the install command send a begin record.
  ExpectInstalled(kProposedInstallDir, 1);
}

// Opened in Downloads, the installer must not run a program planted there under the bare name that
// the older edition's command gives, nor, installing for the whole machine, a command the user's
// own registry holds: any program of the user can write that, and the installer runs as
// administrator. The installation itself goes on.
TEST_F(Install, TheOlderEditionsCommandNeverRunsAProgramPlantedInDownloadsNorOneTheUserRegistered) {
  const std::string downloads = DownloadsFolder();
  ASSERT_FALSE(downloads.empty());
  AddedFolders added;
  ASSERT_TRUE(added.Create(downloads));
  const std::string installer = downloads + "\\Instal.exe";
  const std::string planted = downloads + "\\setup.exe";
  ASSERT_TRUE(::CopyFileA(InstalProcess::ExecutablePath().c_str(), installer.c_str(), FALSE));
  ASSERT_TRUE(::CopyFileA((BinaryDir() + "\\fixtures\\setup.exe").c_str(), planted.c_str(), FALSE));
  struct RemovedAtEnd {
    std::vector<std::string> paths;
    ~RemovedAtEnd() {
      for (const std::string& path : paths) ::DeleteFileA(path.c_str());
    }
  } copies{{installer, planted}};
  const std::string record = scratch_ / "older-edition.txt";
  ::SetEnvironmentVariableA(kOlderEditionRecordVariable, record.c_str());
  const std::vector<RegistryKey> keys = OlderEditionKeys();
  ASSERT_TRUE(WriteRegistryText(keys[0], "UninstallString", "setup.exe /run 0"));
  ASSERT_TRUE(WriteRegistryText(keys[2], "UninstallString", Quoted(planted) + " /run 0"));

  char previous[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(::SetCurrentDirectoryA(downloads.c_str()));
  InstalProcess process(installer);
  ::SetCurrentDirectoryA(previous);
  HWND window = StartInstall(process, kProposedInstallDir);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
  EXPECT_FALSE(FileExists(record)) << "the planted program ran: " << ReadBytes(record);
  EXPECT_NE(ReadBytes(TempFolder() + "Instal.log").find("Older edition's uninstaller not started"), std::string::npos);
  ExpectInstalled(kProposedInstallDir, 0);
  ::SetEnvironmentVariableA(kOlderEditionRecordVariable, nullptr);
}

// "c:\\log.txt" lies where any user may create files, and data\\ stays writable by the users for
// the product's own data: a second name planted there for another file must not make the
// elevated installer write into that file. The installation goes on without them.
TEST_F(Install, ASecondNamePlantedForTheDiagnosticLogOrTheCampaignFileLeavesItsFileUnchanged) {
  const std::string logVictim = scratch_ / "log-victim.txt";
  const std::string campaignVictim = scratch_ / "campaign-victim.txt";
  const std::string campaignFile = std::string(kProposedInstallDir) + "\\data\\productid.xml";
  ASSERT_TRUE(WriteBytes(logVictim, "a file of the system"));
  ASSERT_TRUE(WriteBytes(campaignVictim, "another file of the system"));
  ::DeleteFileA("c:\\log.txt");
  ASSERT_TRUE(::CreateHardLinkA("c:\\log.txt", logVictim.c_str(), nullptr));
  ASSERT_TRUE(MakeSureFolderPathExists(campaignFile));
  ASSERT_TRUE(::CreateHardLinkA(campaignFile.c_str(), campaignVictim.c_str(), nullptr));

  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  EXPECT_EQ(ReadBytes(logVictim), "a file of the system");
  EXPECT_EQ(ReadBytes(campaignVictim), "another file of the system");
  ExpectProductFiles(kProposedInstallDir);
  const std::string log = ReadBytes(TempFolder() + "Instal.log");
  EXPECT_NE(log.find("c:\\log.txt not written: it has 2 names"), std::string::npos) << log;
  EXPECT_NE(log.find("productid.xml not written: it has 2 names"), std::string::npos) << log;
}

// Unattended installs (/S): exit codes instead of windows, and the log instead of messages.

}  // namespace
