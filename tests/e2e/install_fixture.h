// The fixture of the whole-installation tests: the test servers on the build's download,
// statistics and analytics hosts (with_servers.py starts them around the program), the steps that
// drive the real Instal.exe through an installation, and the checks of every output where the user
// or the product would find it.
#pragma once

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

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The user's temporary folder, with its final backslash, where the installer's log is kept.
inline std::string TempFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  return std::string(folder, length);
}

// The file name of the program that started process `id`, or "" when it cannot be told.
inline std::string ParentProgram(DWORD id) {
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

inline std::string PercentDecoded(const std::string& text) {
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
inline std::string PercentageText(int done, int total) {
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

  // The window's shortcuts are the user's; a machine-wide silent install's are all users', without
  // quick launch, and none of the user's own.
  enum class Scope { User, AllUsers };
  static void ExpectShortcuts(const std::string& dir, Scope scope = Scope::User) {
    const ShortcutPaths links = scope == Scope::User ? Shortcuts() : AllUsersShortcuts();
    const std::string program = dir + "\\main.exe";
    for (const std::string& link : {links.desktop, links.startMenuProduct}) EXPECT_EQ(LinkTarget(link), program) << link;
    EXPECT_EQ(LinkTarget(links.startMenuUninstall), dir + "\\uninstal.exe") << links.startMenuUninstall;
    const std::string desktopFolder = scope == Scope::User ? DesktopFolder() : AllUsersDesktopFolder();
    EXPECT_EQ(ReadBytes("c:\\log.txt"), desktopFolder + "\r\n" + program + "\r\nOK!\r\n") << "c:\\log.txt";
    if (scope == Scope::User) {
      EXPECT_EQ(LinkTarget(links.quickLaunch), program) << links.quickLaunch;
      return;
    }
    const ShortcutPaths own = Shortcuts();
    for (const std::string& link : {own.desktop, own.quickLaunch, own.startMenuFolder})
      EXPECT_FALSE(FileExists(link)) << link << " was made for the account that ran the install";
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

  void ExpectInstalled(const std::string& dir, int beginRecords, Scope shortcuts = Scope::User) {
    SCOPED_TRACE("installed into " + dir);
    ExpectProductFiles(dir);
    ExpectVersionRecord(dir);
    ExpectShortcuts(dir, shortcuts);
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
