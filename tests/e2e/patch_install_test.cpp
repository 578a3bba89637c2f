// An update by patch by the real Instal.exe, unattended: release r1 of the sample product is
// installed, then r2, which the native publisher made with patches from r1
// (patch_install_fixture.sh), over it. The hosts' logs show that the update fetched patches, not
// the changed files, and the installed files are r2's byte for byte; a file the user changed
// after r1 is fetched whole instead.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/instal_process.h"
#include "e2e/installation.h"
#include "patch/patch_files.h"
#include "patch/patch_list_format.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

// A whole download phase on loopback takes seconds; the bound only catches a hang.
constexpr DWORD kRunTimeoutMs = 120000;

struct Row {
  const char* what;
  bool userChangedQuotes;  // the installed data\quotes.csv was changed after r1
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

class PatchInstall : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    const char* work = std::getenv("INSTALLER_TEST_PATCH_INSTALL");
    ASSERT_NE(work, nullptr) << "run through patch_install_fixture.sh";
    work_ = work;
    ASSERT_TRUE(primary_.valid() && secondary_.valid()) << "run under with_servers.py";
    CleanPrefix();
  }
  void TearDown() override {
    CleanPrefix();
    ::CoUninitialize();
  }

  // Puts the release's update.ini in place and runs Instal.exe /S until it ends.
  void InstallSilently(const std::string& release) {
    ASSERT_TRUE(::CopyFileA((work_ + "\\served\\update-" + release + ".ini").c_str(),
                            (work_ + "\\served\\update.ini").c_str(), FALSE));
    for (const TestServerClient* server : {&primary_, &secondary_}) ASSERT_TRUE(server->Reset());
    InstalProcess installer(InstalProcess::ExecutablePath(), "/S \"/LOG=" + log_.path() + "\\" + release + ".log\"");
    ASSERT_TRUE(installer.started());
    ASSERT_TRUE(installer.WaitForExit(kRunTimeoutMs)) << release << ": still running";
    EXPECT_EQ(installer.ExitCode(), 0u) << ReadBytes(log_ / (release + ".log"));
  }

  void ExpectInstalled(const std::string& product) const {
    for (const std::string& file : FilesBelow(work_ + "\\" + product)) {
      EXPECT_TRUE(ReadBytes(std::string(kProposedInstallDir) + "\\" + file) == ReadBytes(work_ + "\\" + product + "\\" + file))
          << file << " is not " << product << "'s";
    }
  }

  int Requests(const std::string& relative) const {
    const std::string path = "/zentrix/update/r2/" + WithSlashes(relative);
    return primary_.RequestCount(path) + secondary_.RequestCount(path);
  }

  // The patch from r1's copy of `file`, below r2.
  std::string PatchOf(const std::string& file) const {
    Digest digest{};
    uint64_t size = 0;
    EXPECT_TRUE(DigestOfFile(work_ + "\\product-1\\" + file, digest, size)) << file;
    return PatchRelativePath("\\" + file, digest).substr(1);
  }

  const TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  const TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  ScratchFolder log_{"patch_install_logs"};
  std::string work_;
};

TEST_P(PatchInstall, UpdatesByPatchUnattended) {
  const Row& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(InstallSilently("r1"));
  ExpectInstalled("product-1");
  const std::string quotes = std::string(kProposedInstallDir) + "\\data\\quotes.csv";
  if (row.userChangedQuotes) {
    const std::string changed = ReadBytes(quotes) + "2026-01-01,1.00,1\r\n";
    HANDLE file = ::CreateFileA(quotes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, changed.data(), static_cast<DWORD>(changed.size()), &written, nullptr);
    ::CloseHandle(file);
  }

  ASSERT_NO_FATAL_FAILURE(InstallSilently("r2"));
  ExpectInstalled("product-2");
  EXPECT_EQ(Requests("patches.txt"), 1) << row.what;
  EXPECT_EQ(Requests("main.exe"), 0) << row.what << ": main.exe fetched whole";
  EXPECT_EQ(Requests(PatchOf("main.exe")), 1) << row.what << ": main.exe's patch";
  EXPECT_EQ(Requests("data\\quotes.csv"), row.userChangedQuotes ? 1 : 0) << row.what << ": quotes.csv whole";
  EXPECT_EQ(Requests(PatchOf("data\\quotes.csv")), row.userChangedQuotes ? 0 : 1) << row.what << ": its patch";
  // Nothing else changed, so nothing else is asked for.
  for (const std::string& file : FilesBelow(work_ + "\\product-2")) {
    if (file != "main.exe" && file != "data\\quotes.csv") {
      EXPECT_EQ(Requests(file), 0) << row.what << ": " << file;
    }
  }
  const std::string log = ReadBytes(log_ / "r2.log");
  EXPECT_NE(log.find("patched \\main.exe: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, PatchInstall,
                         ::testing::Values(Row{"r2 over r1", false}, Row{"r2 over r1 with quotes changed", true}));

}  // namespace
