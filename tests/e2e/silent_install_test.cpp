// Unattended installs (/S and its switches) of the published sample product by the real
// Instal.exe: no window ever, the exit codes, the single-instance rule shared with the window, the
// log, and a download resumed across runs. Also the switches given to the window.
#include "e2e/install_fixture.h"

#include <cstdlib>

#include "files/folders.h"
#include "framework/handle.h"

namespace {

// Exit codes of a run. The usage printed with bad switches lists them, as "5  another copy of the
// installer is running" and "6  a file could not be written", which tests below look for. 0 is a
// completed install or the usage asked for with /?.
constexpr DWORD kExitBadSwitches = 1;
constexpr DWORD kExitFolderFailed = 2;
constexpr DWORD kExitTimedOut = 3;
constexpr DWORD kExitFilesInUse = 4;
constexpr DWORD kExitAlreadyRunning = 5;
constexpr DWORD kExitCannotWrite = 6;
// Text of the box a window installer shows when another copy already runs.
constexpr char kAlreadyRunning[] = "已有一个安装程序正在运行";

// How a silent run went: its exit code, and the most top-level windows (hidden ones included)
// it had at any moment while it was watched.
struct WatchedRun {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  // Highest WindowCount seen at any sample; a window that came and went between two samples is not
  // counted.
  int mostWindows = 0;
  // From Watch's start until after the exit code was read.
  DWORD elapsedMs = 0;
};

// Watches the installer until it ends or the time runs out; `meanwhile` runs between looks.
WatchedRun Watch(InstalProcess& installer, DWORD timeoutMs, const std::function<void()>& meanwhile = {}) {
  WatchedRun run;
  const DWORD start = ::GetTickCount();
  // GetTickCount differences are unsigned, so the time-out holds across the counter's wrap. Each
  // pass samples the windows, runs `meanwhile`, then waits up to 5 ms for the exit. If the time
  // runs out first, ended stays false and the process is left running for the caller to judge.
  while (!run.ended && ::GetTickCount() - start < timeoutMs) {
    run.mostWindows = std::max(run.mostWindows, installer.WindowCount());
    if (meanwhile) meanwhile();
    run.ended = installer.WaitForExit(5);
  }
  // Read whether or not the run ended.
  run.exitCode = installer.ExitCode();
  run.elapsedMs = ::GetTickCount() - start;
  return run;
}

TEST_F(Install, SilentInstallIntoAFolderWithBlanksAndGbkShowsNoWindowAndLeavesEveryOutput) {
  const std::string marker = scratch_ / "main-started.txt";
  // A started main.exe writes to the file the registry names here, so the file's absence below
  // shows the product was not started.
  ASSERT_TRUE(WriteRegistryText(kMarkerKey, kMarkerValue, marker));
  // The blank in the log's name is why /LOG= is quoted.
  const std::string log = scratch_ / "silent install.log";
  // /D= comes last and unquoted, blanks and the 0x5C trail byte of 乗 included.
  InstalProcess installer(InstalProcess::ExecutablePath(), "/s \"/LOG=" + log + "\" /D=" + kChosenDir);
  ASSERT_TRUE(installer.started());
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << "still running; log:\n" << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  // Zero means no top-level window, hidden or shown, was seen at any sample.
  EXPECT_EQ(run.mostWindows, 0) << "the silent install made a window";

  // The proposed folder of the test prefix is the machine's: shortcuts for all users.
  ExpectInstalled(kChosenDir, 0, Scope::AllUsers);
  // Only the folder given with /D= may be used.
  EXPECT_FALSE(FileExists(kProposedInstallDir)) << "the proposed folder was used as well";
  EXPECT_FALSE(FileExists(marker)) << "the product was started";
  EXPECT_EQ(::FindWindowA(kProductWindowClass, kProductTitle), nullptr);

  const std::string text = ReadBytes(log);
  // Each line may stand anywhere in the log; the first echoes the switches exactly as given, and
  // the result line must end in CRLF.
  for (const std::string& line :
       {"switches: /s \"/LOG=" + log + "\" /D=" + kChosenDir, "install folder " + kChosenDir,
        std::string("progress 10 %"), std::string("progress 100 %"), std::string("fetched \\main.exe: "),
        // Each finalisation step says how it went.
        std::string("shortcuts for all users (desktop yes, start menu; no quick launch or taskbar): desktop saved, "
                    "start menu 2 of 2 links saved"),
        std::string("uninstall entry written for the machine"), std::string("campaign file written"),
        std::string("result: installed, exit code 0\r\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  // The analytics key the build passes in must never appear in the log.
  EXPECT_EQ(text.find(INSTALLER_ANALYTICS_KEY), std::string::npos) << "the analytics key is in the log";
}

TEST_F(Install, SilentBadSwitchesExitOneAndTheDefaultLogKeepsThePreviousRun) {
  // The log a run without /LOG= writes. It and its ".old" are deleted first, so lines from an
  // earlier test cannot satisfy the checks.
  const std::string log = TempFolder() + "Instal.log";
  ::DeleteFileA(log.c_str());
  ::DeleteFileA((log + ".old").c_str());
  // "/FIRST" is an unknown switch, and "soon" is no whole seconds. The second run moves the first
  // run's log to ".old", so Instal.log holds the /TIMEOUT= run and Instal.log.old the /FIRST run.
  for (const char* arguments : {"/S /FIRST", "/S /TIMEOUT=soon"}) {
    InstalProcess installer(InstalProcess::ExecutablePath(), arguments);
    const WatchedRun run = Watch(installer, kStepTimeoutMs);
    ASSERT_TRUE(run.ended) << arguments;
    EXPECT_EQ(run.exitCode, kExitBadSwitches) << arguments;
    EXPECT_EQ(run.mostWindows, 0) << arguments;
  }
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("/TIMEOUT= needs whole seconds"), std::string::npos) << text;
  // The usage, its list of exit codes included, comes with the bad-switch report.
  EXPECT_NE(text.find("5  another copy of the installer is running"), std::string::npos) << "no usage in\n" << text;
  EXPECT_NE(text.find("result: bad switches, exit code 1"), std::string::npos) << text;
  EXPECT_NE(ReadBytes(log + ".old").find("unknown switch: /FIRST"), std::string::npos) << ReadBytes(log + ".old");
}

TEST_F(Install, SilentInstallExitsTwoWhenTheInstallOrTheStagingFolderCannotBeMade) {
  // A file stands where a parent folder would have to be, or where the install folder would.
  const std::string blocker = scratch_ / "a file";
  ASSERT_TRUE(WriteBytes(blocker, "not a folder"));
  // server.ini, which comes with the product's files, puts the staging folder below the file.
  const std::string installDir = scratch_ / "Tolvar";
  // Written before any run, in the folder the third case installs into. CacheDir names a folder
  // below the file, and that folder cannot be created.
  ASSERT_TRUE(WriteBytes(installDir + "\\server.ini", "[Update]\r\nCacheDir=" + blocker + "\\staging\r\n"));
  const struct {
    const char* what;
    std::string folder;
    std::string logged;
  } cases[] = {
      {"a file on the install folder's way", blocker + "\\Tolvar",
       "the install folder is a file or a link, or lies behind one: " + blocker + "\\Tolvar"},
      {"a file in the install folder's place", blocker,
       "the install folder is a file or a link, or lies behind one: " + blocker},
      {"the staging folder", installDir, "the staging folder cannot be created: " + blocker + "\\staging"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = scratch_ / "folder.log";
    // /D= comes last, as the installer requires.
    InstalProcess installer(InstalProcess::ExecutablePath(), "/S /LOG=" + log + " /D=" + c.folder);
    const WatchedRun run = Watch(installer, kStepTimeoutMs);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitFolderFailed) << ReadBytes(log);
    EXPECT_EQ(run.mostWindows, 0);
    EXPECT_NE(ReadBytes(log).find(c.logged), std::string::npos) << ReadBytes(log);
    // Unchanged after every case: the installer neither deleted nor overwrote the file in its way.
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
    // No product file was asked of the hosts; each run stopped before its download phase.
    EXPECT_EQ(ProductFileRequests(), 0);
  }
}

TEST_F(Install, SilentNoShortcutsMakesNeitherTheDesktopNorTheQuickLaunchLink) {
  const std::string log = scratch_ / "no shortcuts.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S /NOSHORTCUTS \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  ExpectProductFiles(kProposedInstallDir);
  // Neither the per-user nor the all-users desktop and quick launch links may exist.
  for (const ShortcutPaths& links : {Shortcuts(), AllUsersShortcuts()}) {
    EXPECT_FALSE(FileExists(links.desktop)) << links.desktop;
    EXPECT_FALSE(FileExists(links.quickLaunch)) << links.quickLaunch;
  }
  // The start menu's links are the way to the product and to its uninstaller: always made, for
  // all users as the installation is the machine's.
  const ShortcutPaths links = AllUsersShortcuts();
  EXPECT_EQ(LinkTarget(links.startMenuProduct), std::string(kProposedInstallDir) + "\\main.exe");
  EXPECT_EQ(LinkTarget(links.startMenuUninstall), std::string(kProposedInstallDir) + "\\uninstal.exe");
  // For this switch the log's shortcut line says "desktop no", where a default run says "desktop
  // yes".
  EXPECT_NE(ReadBytes(log).find("shortcuts for all users (desktop no, start menu; no quick launch or taskbar)"),
            std::string::npos)
      << ReadBytes(log);
}

TEST_F(Install, SilentInstallGivesUpAfterItsTimeOutWithExitThree) {
  const struct {
    const char* what;
    const char* mainExeFault;
    const char* logged;  // what the log says of main.exe, or null
    DWORD endsWithinMs;
    const char* lastFailure;  // what the time-out line gives as its cause, or null
  } cases[] = {
      // 3 s, then the workers' stop, and start-up under Wine.
      {"main.exe answers 503", "{\"status\": 503}", "failed \\main.exe: transfer failed", 20000,
       "); last failure: \\main.exe: transfer failed (status 503)"},
      // Its server sends nothing: the worker waits in a read that only its 30 s receive time-out
      // would end. The stop ends it by force, and with it the process, long before that.
      {"main.exe's server silent", "{\"stall_after\": 0, \"stall_seconds\": 60}", nullptr, 25000, nullptr},
  };
  // The 503 case fails at once and is retried until the three seconds run out, so its failure is
  // logged and named as the cause. In the silent case no read ever ends, no failure line exists,
  // and both checks are skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Faults are keyed by the release path of main.exe; /TIMEOUT=3 gives each run three seconds.
    SetDownloadFaults("{\"" + ReleasePath("main.exe") + "\": " + c.mainExeFault + "}");
    const std::string log = scratch_ / "timeout.log";
    InstalProcess installer(InstalProcess::ExecutablePath(), "/S /TIMEOUT=3 /LOG=" + log);
    const DWORD start = ::GetTickCount();
    const WatchedRun run = Watch(installer, kStepTimeoutMs);
    const DWORD elapsed = ::GetTickCount() - start;
    ASSERT_TRUE(run.ended) << ReadBytes(log);
    EXPECT_EQ(run.exitCode, kExitTimedOut) << ReadBytes(log);
    EXPECT_EQ(run.mostWindows, 0);
    // With a three-second time-out, 20 s or 25 s leaves room for the workers' stop and for
    // start-up.
    EXPECT_LT(elapsed, c.endsWithinMs);
    const std::string text = ReadBytes(log);
    EXPECT_NE(text.find("the download phase gave up after "), std::string::npos) << text;
    if (c.logged) {
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    // The line a console shows says why, not only that it gave up.
    if (c.lastFailure) {
      EXPECT_NE(text.find(c.lastFailure), std::string::npos) << text;
    }
    EXPECT_NE(text.find("result: the download phase gave up (time-out), exit code 3"), std::string::npos) << text;
    // Nothing may be moved into the install folder by a run that gave up.
    EXPECT_FALSE(FileExists(std::string(kProposedInstallDir) + "\\main.exe")) << "a file was moved into place";
  }
}

TEST_F(Install, SilentInstallThroughAProxyWhenTheHostsCannotBeReachedDirectly) {
  const TestServerClient proxy = TestServerClient::FromEnvironment("PROXY");
  // A missing proxy server stops the test here.
  ASSERT_TRUE(proxy.valid() && proxy.Reset()) << "no proxy server around the test";
  // Asked directly, neither host gives the release description.
  const std::string description = "{\"/zentrix/update/update.ini\": {\"status\": 503}}";
  // Direct requests for update.ini would fail on both hosts, so a completed install can only have
  // come through the proxy. The request counts below then show that no direct request was made at
  // all.
  ASSERT_TRUE(primary_.SetFaults(description) && secondary_.SetFaults(description));
  const std::string log = scratch_ / "proxy.log";
  InstalProcess installer(InstalProcess::ExecutablePath(),
                          "/S /TIMEOUT=300 /PROXY=" + proxy.hostPort() + " \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  ExpectProductFiles(kProposedInstallDir);
  EXPECT_GT(proxy.RequestCount("/zentrix/update/update.ini"), 0);
  EXPECT_GT(proxy.RequestCount(ReleasePath("main.exe")), 0);
  EXPECT_EQ(primary_.RequestCount(), 0) << "a request went to the primary host directly";
  EXPECT_EQ(secondary_.RequestCount(), 0) << "a request went to the secondary host directly";
  EXPECT_NE(ReadBytes(log).find("proxy: " + proxy.hostPort()), std::string::npos) << ReadBytes(log);
}

TEST_F(Install, SilentInstallThatCannotWriteAStagedFileExitsSixAtOnce) {
  // A folder stands where the staged main.exe would be written: no retry can mend that.
  const std::string staged = std::string(kProposedInstallDir) + "\\data\\update\\main.exe";
  // The trailing backslash makes the whole path, main.exe included, a folder.
  ASSERT_TRUE(MakeSureFolderPathExists(staged + "\\"));
  const std::string log = scratch_ / "cannot write.log";
  // With /TIMEOUT=600 only the write failure itself can end the run within the step wait; error 5
  // below is the system's access-denied code.
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S /TIMEOUT=600 \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kStepTimeoutMs);
  ASSERT_TRUE(run.ended) << "still running, waiting for a time-out that cannot help; log:\n" << ReadBytes(log);
  EXPECT_EQ(run.exitCode, kExitCannotWrite) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0);
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("the download phase cannot go on: \\main.exe: cannot write " + staged + ": "), std::string::npos)
      << text;
  EXPECT_NE(text.find("(error 5)"), std::string::npos) << "no system error in\n" << text;
  EXPECT_NE(text.find("result: a file could not be written (disk full or folder not writable), exit code 6"),
            std::string::npos)
      << text;
}

TEST_F(Install, SilentOlderEditionRunsHiddenWithinTheTimeOutAndIsLogged) {
  // Its wizard would stay up for two minutes, far beyond the run's time-out.
  const std::string setup = scratch_ / "Zentrix 旧版\\setup.exe";
  MakeSureFolderPathExists(setup);
  ASSERT_TRUE(::CopyFileA((BinaryDir() + "\\fixtures\\setup.exe").c_str(), setup.c_str(), FALSE));
  const std::string record = scratch_ / "older-edition.txt";
  ::SetEnvironmentVariableA(kOlderEditionRecordVariable, record.c_str());
  // Quoted because the folder's name holds a blank.
  const std::string command = Quoted(setup) + " -l0x0804 /run 300 /wizard 120000";
  // The installer runs the UninstallString of the first older-edition key, and its log line below
  // repeats the command exactly.
  ASSERT_TRUE(WriteRegistryText(OlderEditionKeys()[0], "UninstallString", command));
  // Held in its download phase, the run can only end by its six-second time-out, hence exit 3.
  HoldMainExe();
  const std::string log = scratch_ / "older edition.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S /TIMEOUT=6 \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kStepTimeoutMs);
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, kExitTimedOut) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0);
  // 6 s in all, then at most one worker's 5 s stop wait, and start-up under Wine.
  EXPECT_LT(run.elapsedMs, 25000u) << ReadBytes(log);
  // showWindow=0 is SW_HIDE, so the uninstaller was started hidden.
  EXPECT_NE(ReadBytes(record).find("showWindow=0\r\n"), std::string::npos) << "not started hidden:\n"
                                                                            << ReadBytes(record);
  const std::string text = ReadBytes(log);
  // The uninstaller ends with 0 while its wizard window stays up; the installer goes on instead of
  // waiting for the wizard.
  for (const std::string& line : {"running its uninstaller: " + command,
                                  std::string("the older edition's uninstaller ended with exit code 0"),
                                  std::string("the older edition's setup window is still open; going on")}) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  // The wizard's process is this test's to end.
  const std::string wizard = ReadBytes(record + ".wizard");
  // The wizard's record holds "pid=" followed by the process id in decimal, and strtoul reads the
  // digits after those four characters. If the process can no longer be opened, nothing is
  // terminated.
  const size_t pid = wizard.find("pid=");
  ASSERT_NE(pid, std::string::npos) << wizard;
  UniqueKernelHandle process(
      ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(std::strtoul(wizard.c_str() + pid + 4, nullptr, 10))));
  if (process) ::TerminateProcess(process.get(), 0);
}

TEST_F(Install, ASilentSwitchWrittenAfterTheFolderIsRefusedWithoutAWindow) {
  const std::string log = scratch_ / "after the folder.log";
  // /D= takes the rest of the line, so its folder here would be "C:\Apps\Foo /S". The run must
  // refuse that with exit 1, with no window and no such folder.
  InstalProcess installer(InstalProcess::ExecutablePath(), "\"/LOG=" + log + "\" /D=C:\\Apps\\Foo /S");
  const WatchedRun run = Watch(installer, kStepTimeoutMs);
  ASSERT_TRUE(run.ended) << "a window or message box waits for nobody";
  EXPECT_EQ(run.exitCode, kExitBadSwitches);
  EXPECT_EQ(run.mostWindows, 0);
  EXPECT_NE(ReadBytes(log).find("/D= must come last, but its folder holds the switch /S"), std::string::npos)
      << ReadBytes(log);
  EXPECT_FALSE(FileExists("C:\\Apps\\Foo /S"));
}

TEST_F(Install, ARunThatFindsAnotherAddsItsLineToThatRunsLogAndSeesTheGlobalName) {
  {
    // An installer in another session (a deployment tool's, as SYSTEM) is seen through this name.
    UniqueKernelHandle global(::CreateMutexA(nullptr, FALSE, "Global\\ZentrixInstall"));
    ASSERT_TRUE(global.valid());
    const std::string log = scratch_ / "global.log";
    InstalProcess silent(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
    const WatchedRun run = Watch(silent, kStepTimeoutMs);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitAlreadyRunning) << ReadBytes(log);
    // The refusal still writes its line, here to a log of its own.
    EXPECT_NE(ReadBytes(log).find("another copy of the installer is running"), std::string::npos) << ReadBytes(log);
  }
  HoldMainExe();
  const std::string log = scratch_ / "shared.log";
  InstalProcess first(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
  // Waiting for "classified " means the first run is under way before the second starts.
  ASSERT_TRUE(WaitUntil([&] { return ReadBytes(log).find("classified ") != std::string::npos; }, kStepTimeoutMs))
      << ReadBytes(log);
  {
    // Same log as the first run: the second must add its result line there, neither rotating nor
    // replacing the running install's log.
    InstalProcess second(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
    const WatchedRun run = Watch(second, kStepTimeoutMs);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitAlreadyRunning);
  }
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("classified "), std::string::npos) << "the running install's log was moved aside:\n" << text;
  EXPECT_NE(text.find("result: another copy of the installer is running, exit code 5"), std::string::npos) << text;
  EXPECT_FALSE(FileExists(log + ".old")) << "the running install's log was rotated";
  // With both hosts' faults cleared, the first run's held download goes on, and the run must
  // finish with 0.
  ASSERT_TRUE(primary_.SetFaults("{}") && secondary_.SetFaults("{}"));
  const WatchedRun run = Watch(first, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  EXPECT_NE(ReadBytes(log).find("result: installed, exit code 0"), std::string::npos) << ReadBytes(log);
}

TEST_F(Install, SilentAndWindowInstallsExcludeEachOtherThroughTheOneMutex) {
  {
    // A window first: the silent install leaves at once.
    InstalProcess window;
    ASSERT_NE(window.WaitForMainWindow(kStartTimeoutMs), nullptr);
    // Shows that WindowCount sees a window at all, so the zero counts elsewhere mean something.
    ASSERT_GT(window.WindowCount(), 0) << "the window count sees no window";
    InstalProcess silent(InstalProcess::ExecutablePath(), "/S /LOG=" + (scratch_ / "second.log"));
    const WatchedRun run = Watch(silent, kStepTimeoutMs);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitAlreadyRunning);
    EXPECT_EQ(run.mostWindows, 0);
    // The refusal must leave the window installer that runs first untouched.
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
    // The second window installer shows its message box; posting IDOK stands for the user's click.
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
  // Share mode 0 lets no other open of the file succeed, so the installer cannot replace it.
  UniqueFile inUse(::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(inUse.valid());
  const std::string log = scratch_ / "in use.log";
  InstalProcess installer(InstalProcess::ExecutablePath(), "/S \"/LOG=" + log + "\"");
  const WatchedRun run = Watch(installer, kFinishTimeoutMs);
  // Released only after the run, so the file can be deleted afterwards.
  inUse.reset();
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, kExitFilesInUse) << ReadBytes(log);
  EXPECT_EQ(run.mostWindows, 0) << "the file-move notice was shown";
  // The rest is done, as after the window's notice.
  ExpectShortcuts(kProposedInstallDir, Scope::AllUsers);
  ExpectUninstallEntry(kProposedInstallDir);
  ExpectCampaignFile(kProposedInstallDir);

  const std::string text = ReadBytes(log);
  const std::string primaryBase = "http://" + primary_.hostPort() + "/zentrix/update";
  const std::string secondaryBase = "http://" + secondary_.hostPort() + "/zentrix/update";
  // The log names each request with its full URL and status, the release the secondary described,
  // the failed try with its byte count, the pause, the resume offset and the file left in place.
  for (const std::string& line : {
           "GET " + primaryBase + "/update.ini: status 503, failed",
           "GET " + secondaryBase + "/update.ini: status 200, fetched",
           "release " + secondaryBase + "/" + releaseFolder_ + ", version " + PublishedReleaseValue("Version"),
           std::string("failed \\data\\quotes.csv: transfer failed (status 200), 3 bytes received, try 1, "),
           std::string("pause 0.500 s: before \\data\\quotes.csv is fetched again"),
           std::string("resumed from 3 \\data\\quotes.csv: "),
           std::string("not moved into place (in use or access denied): \\main.exe"),
           std::string("shortcuts for all users (desktop yes, start menu; no quick launch or taskbar)"),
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
  // "cut_times": 1 limits the stall to the first answer, so the second run gets the rest.
  SetDownloadFaults("{\"" + ReleasePath("main.exe") + "\": {\"stall_after\": " + std::to_string(kArrived) +
                    ", \"cut_times\": 1}}");
  const std::string staged = std::string(kProposedInstallDir) + "\\data\\update\\main.exe";
  const std::string sidecar = staged + ".instal-resume";
  {
    InstalProcess first(InstalProcess::ExecutablePath(), "/S /LOG=" + (scratch_ / "first.log"));
    ASSERT_TRUE(WaitUntil(
        [&] {
          WIN32_FILE_ATTRIBUTE_DATA data;
          // Only the low 32 bits of the size are compared, which is enough for 204800 bytes; the
          // wait ends once exactly the bytes before the stall are on disk.
          return ::GetFileAttributesExA(staged.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == kArrived;
        },
        kStepTimeoutMs))
        << "main.exe never reached " << kArrived << " bytes; log:\n" << ReadBytes(scratch_ / "first.log");
    ASSERT_TRUE(FileExists(sidecar)) << "no sidecar while main.exe arrives";
    // Killed outright, so nothing of the run can remove its sidecar.
    ASSERT_TRUE(first.Kill());
  }
  ASSERT_TRUE(FileExists(sidecar)) << "the sidecar did not survive the killed run";

  const std::string log = scratch_ / "second.log";
  InstalProcess second(InstalProcess::ExecutablePath(), "/S /LOG=" + log);
  const WatchedRun run = Watch(second, kFinishTimeoutMs);
  ASSERT_TRUE(run.ended) << ReadBytes(log);
  EXPECT_EQ(run.exitCode, 0u) << ReadBytes(log);
  ExpectProductFiles(kProposedInstallDir);
  // Once main.exe is verified, its sidecar is gone.
  EXPECT_FALSE(FileExists(sidecar)) << "the sidecar outlived the verified file";
  EXPECT_NE(ReadBytes(log).find("resumed from " + std::to_string(kArrived) + " \\main.exe: "), std::string::npos)
      << ReadBytes(log);
  const std::string path = ReleasePath("main.exe");
  // Whichever host served main.exe got the resumed request. Its head must ask for bytes from
  // 204800 on and carry If-Range with a quoted validator.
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
  // /? ends normally with exit 0, and /bogus with the bad-switch exit 1; both show the usage in
  // the box.
  const Case cases[] = {
      {"/?", "Instal.exe [/S]", 0},
      {"/bogus", "unknown switch: /bogus", kExitBadSwitches},
  };
  // Started by the shell, as from Explorer: a program started from a console gets the usage there.
  const UniqueKernelHandle shell = InstalProcess::OpenShellForChildren();
  ASSERT_TRUE(shell.valid()) << "no desktop shell to start the installer from";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    InstalProcess installer(InstalProcess::ExecutablePath(), c.arguments, shell.get());
    HWND box = nullptr;
    std::string text;
    ASSERT_TRUE(WaitUntil(
        [&] {
          // "#32770" is the dialog class a message box uses, and its control 0xFFFF holds the
          // text, which must begin with the case's first line.
          box = FindProcessWindow(installer.id(), "#32770", "Instal");
          if (!box) return false;
          text = WindowText(::GetDlgItem(box, 0xFFFF));
          return text.find(c.firstLine) == 0;
        },
        kStartTimeoutMs))
        << "no message box beginning \"" << c.firstLine << "\"; last text: " << text;
    // The box's usage lists the exit codes too, and it is not the box about another running copy.
    EXPECT_NE(text.find("5  another copy of the installer is running"), std::string::npos) << text;
    EXPECT_EQ(installer.FindMessageBox(kAlreadyRunning), nullptr);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(installer.WaitForExit(kStepTimeoutMs));
    EXPECT_EQ(installer.ExitCode(), c.exitCode);
  }
}

// Started from a script that reads its output, the usage goes there and no box waits for a click.
TEST_F(Install, TheUsageGoesToTheStartersOutputInsteadOfAMessageBox) {
  // The pipe's write end is inheritable and becomes the child's stdout and stderr. The read end is
  // made non-inheritable, so the child holds no copy of it.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // The output is read only after the child has ended, so the usage must fit the 64 KB buffer
  // without the child blocking on a full pipe.
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 64 * 1024));
  UniqueKernelHandle reader(readEnd);
  UniqueKernelHandle writer(writeEnd);
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  const std::string program = InstalProcess::ExecutablePath();
  std::string line = "\"" + program + "\" /?";
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(::CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &started));
  UniqueKernelHandle process(started.hProcess);
  UniqueKernelHandle thread(started.hThread);
  // The test's own write handle is closed, so ReadFile reports the end once the child's handle is
  // gone too.
  writer.reset();
  const bool ended = ::WaitForSingleObject(process.get(), kStepTimeoutMs) == WAIT_OBJECT_0;
  // A child still waiting, on a box for instance, is ended before the assert so it does not
  // outlive the test.
  if (!ended) ::TerminateProcess(process.get(), 1);
  ASSERT_TRUE(ended) << "the installer waits, for a message box it showed";
  DWORD exitCode = STILL_ACTIVE;
  ::GetExitCodeProcess(process.get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  // The usage starts the output at offset 0 and lists exit code 6.
  EXPECT_EQ(output.find("Instal.exe [/S]"), 0u) << output;
  EXPECT_NE(output.find("6  a file could not be written"), std::string::npos) << output;
}

TEST_F(Install, AWindowRunLogsWhatItShowedAndHowItEnded) {
  // The default log, as this window run names none.
  const std::string log = TempFolder() + "Instal.log";
  ASSERT_NO_FATAL_FAILURE(InstallAndClose());
  const std::string text = ReadBytes(log);
  // "switches: (none)" for a run without arguments; the result line must end in CRLF.
  for (const std::string& line : {std::string("switches: (none)"), std::string("install folder ") + kProposedInstallDir,
                                  std::string("download phase done, "), std::string("finished page shown"),
                                  std::string("result: the window closed, exit code 0\r\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
  }
  EXPECT_EQ(text.find(INSTALLER_ANALYTICS_KEY), std::string::npos) << "the analytics key is in the log";
}

TEST_F(Install, WithTheWindowTheFolderAndShortcutSwitchesPresetTheReadyPage) {
  // /D= comes last; the ready page must show the chosen folder with both shortcut boxes cleared.
  InstalProcess installer(InstalProcess::ExecutablePath(), "/NOSHORTCUTS /D=" + kChosenDir);
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(window, nullptr) << "no installer window";
  EXPECT_EQ(DialogItemText(window, IDC_INSTALL_DIR), kChosenDir);
  EXPECT_EQ(CheckState(window, IDC_DESKTOP_SHORTCUT), 0);
  EXPECT_EQ(CheckState(window, IDC_QUICK_LAUNCH), 0);
  // Only the shortcut boxes change; the agreement box stays checked.
  EXPECT_EQ(CheckState(window, IDC_AGREE), 1);
}

}  // namespace
