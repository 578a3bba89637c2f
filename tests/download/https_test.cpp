// HTTPS hosts under Wine: test servers speak TLS with certificates made for this run
// (https_fixture.sh), whose private root the tests add to the prefix's Root store. "primary" and
// "secondary" present a valid certificate for localhost, "stranger" one from a root nobody
// trusts, "expired" one that ran out in 2020.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "download/download_phase.h"
#include "fetch/http_transfer.h"
#include "phase_ending.h"
#include "served_release.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/trusted_root.h"
#include "support/ui_test_support.h"

namespace {

std::string TlsBase(const char* upperCaseName) {
  const char* address = std::getenv((std::string("INSTALLER_TEST_") + upperCaseName + "_TLS").c_str());
  return address ? std::string("https://") + address : std::string();
}

std::string CertificateFile(const std::string& name) {
  const char* folder = std::getenv("INSTALLER_TEST_CERTS");
  return std::string(folder ? folder : "") + "\\" + name;
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TlsBase("PRIMARY").empty()) << "run through https_fixture.sh and with_servers.py --tls";
    for (const TestServerClient* server : {&primary_, &secondary_, &stranger_, &expired_}) {
      ASSERT_TRUE(server->Reset());
    }
    ASSERT_TRUE(root_.added()) << "the test root could not be added to the Root store";
  }

  void TearDown() override {
    for (const std::shared_ptr<DownloadPhase>& phase : phases_) EndPhase(*phase);
  }

  // A phase whose primary and secondary hosts are the given HTTPS bases.
  std::shared_ptr<DownloadPhase> NewPhase(const ServedRelease& release, const std::string& primary,
                                          const std::string& secondary) {
    auto phase = std::make_shared<DownloadPhase>();
    InstallContext& context = phase->installContext;
    context.SetInstallDir(install_.path());
    context.SetServerUrl(primary + release.BasePath());
    context.primaryHost = primary;
    context.secondaryHost = secondary;
    phases_.push_back(phase);
    return phase;
  }

  const TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  const TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  const TestServerClient stranger_ = TestServerClient::FromEnvironment("STRANGER");
  const TestServerClient expired_ = TestServerClient::FromEnvironment("EXPIRED");
  TrustedRoot root_{CertificateFile("root.der")};
  ScratchFolder install_{"https"};
  std::vector<std::shared_ptr<DownloadPhase>> phases_;
  const std::vector<ProductFile> files_ = {{"\\main.exe", "MZ over TLS"}, {"\\data\\a.bin", std::string(50000, 'a')}};
};

TEST_F(HttpsTest, CertificatesAreCheckedForReal) {
  const ServedRelease release("https_fetch", files_);
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string path = release.FilePath("\\main.exe");
  const struct {
    const char* what;
    std::string base;
    const TestServerClient* server;
    bool fetched;
  } cases[] = {
      {"a certificate from the trusted root", TlsBase("PRIMARY"), &primary_, true},
      {"a certificate from an unknown root", TlsBase("STRANGER"), &stranger_, false},
      {"an expired certificate", TlsBase("EXPIRED"), &expired_, false},
  };
  for (const auto& c : cases) {
    const std::string target = install_ / "fetched.bin";
    ::DeleteFileA(target.c_str());
    EXPECT_EQ(FetchToFile(c.base + path, target), c.fetched) << c.what;
    // A refused certificate ends the connection before any request is sent.
    EXPECT_EQ(c.server->RequestCount(path), c.fetched ? 1 : 0) << c.what;
    if (c.fetched) {
      EXPECT_EQ(ReadBytes(target), files_[0].bytes) << c.what;
    }
  }

  // The reports follow their host's scheme.
  VisitUrl(TlsBase("PRIMARY") + "/tools/pustat2/product/statistics/4001/1/d/install");
  EXPECT_EQ(primary_.RequestCount("/tools/pustat2/product/statistics/4001/1/d/install"), 1);
}

// WinINet follows redirects by itself; where the answer finally came from is checked after each.
TEST_F(HttpsTest, RedirectsAndHostNamesAreChecked) {
  const std::string tls = TlsBase("PRIMARY");
  // The certificate names localhost; the same server reached by its address is another name.
  const std::string byAddress = "https://127.0.0.1:" + tls.substr(tls.rfind(':') + 1);
  ASSERT_TRUE(primary_.SetFaults(R"({"/file": {"body": "the file"},
      "/to-plain": {"status": 302, "headers": ["Location: )" + primary_.Url("/file") + R"("]},
      "/to-tls": {"status": 302, "headers": ["Location: )" + tls + R"(/file"]}})"));
  const struct {
    const char* what;
    std::string url;
    bool fetched;
  } cases[] = {
      {"a redirect within HTTPS", tls + "/to-tls", true},
      {"an HTTPS host redirecting to plain HTTP", tls + "/to-plain", false},
      {"a certificate for another host name", byAddress + "/file", false},
  };
  for (const auto& c : cases) {
    const std::string target = install_ / "redirected.bin";
    ::DeleteFileA(target.c_str());
    EXPECT_EQ(FetchToFile(c.url, target), c.fetched) << c.what;
    EXPECT_EQ(ReadBytes(target) == "the file", c.fetched) << c.what;
  }
}

TEST_F(HttpsTest, AWholeDownloadOverHttps) {
  const ServedRelease release("https_phase", files_);
  ASSERT_TRUE(release.valid()) << release.error();
  auto phase = NewPhase(release, TlsBase("PRIMARY"), TlsBase("SECONDARY"));
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return PhaseThreadsEnded(*phase); }, kPhaseEndTimeoutMs));
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  // Only the TLS port was given out, so every request recorded came over TLS.
  EXPECT_EQ(primary_.RequestCount(), 2 + 2) << "update.ini, md5.txt and both files";
  EXPECT_EQ(secondary_.RequestCount(), 0);
  for (const ProductFile& file : files_) {
    EXPECT_EQ(ReadBytes(install_.path() + "\\data\\update" + file.relativePath), file.bytes) << file.relativePath;
  }
}

TEST_F(HttpsTest, AnUnknownRootFallsBackToTheSecondHost) {
  const ServedRelease release("https_fallback", files_);
  ASSERT_TRUE(release.valid()) << release.error();
  auto phase = NewPhase(release, TlsBase("STRANGER"), TlsBase("SECONDARY"));
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return PhaseThreadsEnded(*phase); }, kPhaseEndTimeoutMs));
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  EXPECT_EQ(stranger_.RequestCount(), 0);
  EXPECT_EQ(secondary_.RequestCount(), 2 + 2) << "update.ini, md5.txt and both files from the second host";
  EXPECT_EQ(phase->installContext.GetServerUrl(), TlsBase("SECONDARY") + release.BasePath());
}

}  // namespace
