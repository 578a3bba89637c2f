// The signature table from the real publisher to the real window: InstalKeyed.exe, built with a
// key made for this build folder, against releases the native publisher signed with that key
// (signed_install_fixture.sh), served on the build's download hosts (with_servers.py). The finer
// rows (other key, second key of a list, unsigned, folder or list differing) are in
// tests/download/signed_release_test.cpp.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "text/gbk_text.h"
#include "e2e/instal_process.h"
#include "e2e/installation.h"
#include "e2e/installer_driver.h"
#include "resources/resource.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kStepTimeoutMs = 60000;
constexpr DWORD kFinishTimeoutMs = 120000;
constexpr char kNetworkFailureLine[] = "连接服务器失败，请检查网络。网络正常后，系统将自动进行安装。";
constexpr char kCloseQuestion[] = "尊敬的用户,当前系统正在执行安装,你确定要退出安装操作么?";

std::string KeyedInstaller() { return BinaryDir() + "\\bin\\InstalKeyed.exe"; }

// The last name of a ListTree entry: "data\a.csv" gives "a.csv", "data\" gives "data".
std::string LastName(const std::string& entry) {
  size_t start = 0;
  size_t end = entry.size();
  for (size_t i = 0; i < entry.size(); i = NextGbkChar(entry, i)) {
    if (entry[i] != '\\') continue;
    if (i + 1 == entry.size()) {
      end = i;
    } else {
      start = i + 1;
    }
  }
  return entry.substr(start, end - start);
}

enum class Outcome {
  kInstalls,
  // Refused before any product file is asked for: the signature, or the serial.
  kRefusedRelease,
  // The signed release is sound but a served file is not what it signs: the file is fetched and
  // never accepted, so the installation never completes.
  kRefusedFile,
};

struct Row {
  const char* folder;
  Outcome outcome;
  const char* over;  // a row installed first, or null
  const char* forgedFile;  // with kRefusedFile
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.folder; }

class SignedInstall : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    const char* work = std::getenv("INSTALLER_TEST_SIGNED_INSTALL");
    ASSERT_NE(work, nullptr) << "run through signed_install_fixture.sh";
    served_ = std::string(work) + "\\served";
    ASSERT_TRUE(FileExists(KeyedInstaller())) << KeyedInstaller();
    CleanPrefix();
  }
  void TearDown() override {
    CleanPrefix();
    ::CoUninitialize();
  }

  // Puts the row's update.ini in place, so that both hosts name its folder.
  void Serve(const std::string& row) {
    ASSERT_TRUE(::CopyFileA((served_ + "\\update-" + row + ".ini").c_str(), (served_ + "\\update.ini").c_str(), FALSE))
        << row;
    for (const TestServerClient* server : {&primary_, &secondary_}) ASSERT_TRUE(server->Reset());
  }

  int Requests(const std::string& row, const std::string& file) const {
    const std::string path = "/zentrix/update/" + row + "/" + WithSlashes(file);
    return primary_.RequestCount(path) + secondary_.RequestCount(path);
  }

  // Installs the row through the window and closes the finished page.
  void InstallAndClose(const std::string& row) {
    ASSERT_NO_FATAL_FAILURE(Serve(row));
    InstalProcess installer(KeyedInstaller());
    HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_EQ(DialogItemText(window, IDC_INSTALL_DIR), kProposedInstallDir);
    ASSERT_TRUE(PostClick(window, IDC_INSTALL));
    ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    ASSERT_TRUE(installer.WaitForExit(kStepTimeoutMs)) << "the finished page's close button did not end it";
  }

  void ExpectInstalled(const char* serial) const {
    for (const std::string& file : productFiles_)
      EXPECT_TRUE(ReadBytes(std::string(kProposedInstallDir) + "\\" + file) == ReadBytes(SampleProductDir() + "\\" + file))
          << file << " is not the published one";
    char recorded[64] = {};
    const std::string record = std::string(kProposedInstallDir) + "\\data\\update\\version.ini";
    ::GetPrivateProfileStringA("Release", "Serial", "", recorded, sizeof recorded, record.c_str());
    EXPECT_STREQ(recorded, serial) << record;
  }

  // The window refuses the row again and again and shows the connection-failure line; nothing of
  // it is moved into place and nothing is started. Refused as a release, no product file is even
  // asked for or staged; refused at a forged file, that file is asked for again and again (what
  // arrived waits in the staging folder, to be checked again before any use). Then the window is
  // closed.
  void ExpectRefused(const Row& row) {
    const std::vector<std::string> before = ListTree(kProposedInstallDir);
    const std::string folder = row.folder;
    ASSERT_NO_FATAL_FAILURE(Serve(folder));
    InstalProcess installer(KeyedInstaller());
    HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_TRUE(PostClick(window, IDC_INSTALL));
    if (row.outcome == Outcome::kRefusedRelease) {
      const std::string signature = "/zentrix/update/" + folder + "/release.sig";
      ASSERT_TRUE(WaitUntil(
          [&] { return primary_.RequestCount(signature) >= 1 && secondary_.RequestCount(signature) >= 1; },
          kStepTimeoutMs))
          << "both hosts were not asked for " << signature << ": " << DescribeInstaller(window);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return Requests(folder, row.forgedFile) >= 2; }, kStepTimeoutMs))
          << row.forgedFile << " was not asked for again: " << DescribeInstaller(window);
    }
    ASSERT_TRUE(WaitUntil([&] { return DialogItemText(window, IDC_STATUS) == kNetworkFailureLine; }, kStepTimeoutMs))
        << "no connection-failure line: " << DescribeInstaller(window);
    EXPECT_EQ(ShownPage(window), kInstallingPage) << DescribeInstaller(window);

    if (row.outcome == Outcome::kRefusedRelease) {
      std::set<std::string> productNames;
      for (const std::string& file : productFiles_) {
        EXPECT_EQ(Requests(folder, file), 0) << file << " was asked for";
        productNames.insert(LastName(file));
      }
      const std::set<std::string> earlier(before.begin(), before.end());
      for (const std::string& entry : ListTree(kProposedInstallDir)) {
        if (!earlier.count(entry)) {
          EXPECT_EQ(productNames.count(LastName(entry)), 0u) << entry << " appeared in the install folder";
        }
      }
    }
    // Genuine files of a sound release may wait in the staging folder; none is moved into place.
    if (!row.over) {
      for (const std::string& file : productFiles_)
        EXPECT_FALSE(FileExists(std::string(kProposedInstallDir) + "\\" + file)) << file << " was moved into place";
    }
    EXPECT_EQ(::FindWindowA(kProductWindowClass, nullptr), nullptr) << "the product was started";

    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    HWND question = WaitForMessageDialog(installer, window, kCloseQuestion, kStepTimeoutMs);
    ASSERT_NE(question, nullptr) << "the close button asked nothing";
    ASSERT_TRUE(PostClick(question, IDC_MSG_CANCEL));
    ASSERT_TRUE(installer.WaitForExit(kStepTimeoutMs)) << "the installer still runs after the close";
  }

  TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  std::vector<std::string> productFiles_ = FilesBelow(SampleProductDir());
  std::string served_;
};

TEST_P(SignedInstall, ThroughTheWindow) {
  const Row& row = GetParam();
  if (row.over) {
    ASSERT_NO_FATAL_FAILURE(InstallAndClose(row.over));
    ASSERT_NO_FATAL_FAILURE(ExpectInstalled("200"));
  }
  if (row.outcome == Outcome::kInstalls) {
    ASSERT_NO_FATAL_FAILURE(InstallAndClose(row.folder));
    ExpectInstalled("200");
  } else {
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(row));
    if (row.over) ExpectInstalled("200");  // the earlier installation stays as it was
  }
}

// The rows' releases are described in signed_install_fixture.sh.
INSTANTIATE_TEST_SUITE_P(Rows, SignedInstall,
                         ::testing::Values(Row{"valid", Outcome::kInstalls, nullptr, nullptr},
                                           Row{"changed-byte", Outcome::kRefusedRelease, nullptr, nullptr},
                                           Row{"replaced-file", Outcome::kRefusedFile, nullptr, "main.exe"},
                                           Row{"no-signature", Outcome::kRefusedRelease, nullptr, nullptr},
                                           Row{"older", Outcome::kRefusedRelease, "valid", nullptr}),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* c = info.param.folder; *c; ++c)
                             if (*c != '-') name += *c;
                           return name;
                         });

}  // namespace
