// Signed releases in the download phase, from the real (native) publisher through the test
// servers to the phase's verdict, as a table. signed_release_fixture.sh made the keys and the
// releases for this run; with_servers.py serves them on a primary and a secondary host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/download_phase.h"
#include "text/gbk_text.h"
#include "download/manifests.h"
#include "download/signed_release.h"
#include "release/url_rules.h"
#include "phase_ending.h"
#include "release/release_rules.h"
#include "support/registry_redirection.h"
#include "system/product_id.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

// Long enough for a refused release to be asked for on both hosts (the first pause is 500 ms).
constexpr DWORD kRefusalWatchMs = 2500;

std::string FixtureText(const std::string& name) {
  const char* folder = std::getenv("INSTALLER_TEST_SIGNED");
  std::ifstream in(std::string(folder ? folder : "") + "\\" + name, std::ios::binary);
  return TrimWhiteSpace(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

enum class Expect { Installs, Refused, FileRefused };

struct SignatureCase {
  const char* what;
  const char* served;  // the release tree below the servers' root
  const char* keys;    // "a", "b", "a,b" or "" (a build without keys)
  uint64_t installedSerial;  // 0: nothing recorded
  Expect expect;
  const char* faults = nullptr;  // set on both servers
  uint64_t buildMinimum = 0;     // the build's INSTALLER_MINIMUM_RELEASE_SERIAL
  const char* registryRecord = nullptr;  // the machine's record of the highest accepted serial
};

const SignatureCase kCases[] = {
    {"a valid release", "valid", "a", 0, Expect::Installs},
    {"one byte of release.txt changed", "changed-byte", "a", 0, Expect::Refused},
    {"a product file and its md5.txt line both replaced", "replaced-file", "a", 0, Expect::FileRefused},
    {"release.sig missing", "no-signature", "a", 0, Expect::Refused},
    {"an unsigned release", "unsigned", "a", 0, Expect::Refused},
    {"signed with another key", "by-key-b", "a", 0, Expect::Refused},
    {"signed with the second key of the list", "by-key-b", "a,b", 0, Expect::Installs},
    {"the same serial again", "valid", "a", 100, Expect::Installs},
    {"a lower serial over an installed higher one", "older", "a", 100, Expect::Refused},
    // The floor holds without the install folder's version.ini: a fresh machine or folder.
    {"an old release replayed, no version.ini, the build's floor above it", "older", "a", 0, Expect::Refused, nullptr,
     60},
    {"a release at the build's floor", "valid", "a", 0, Expect::Installs, nullptr, 100},
    {"an old release replayed, the registry's record above it", "valid", "a", 0, Expect::Refused, nullptr, 0, "150"},
    {"a damaged registry record counts as missing", "valid", "a", 0, Expect::Installs, nullptr, 0, "1x0"},
    {"a damaged registry record, the build's floor still holds", "older", "a", 0, Expect::Refused, nullptr, 60,
     "junk"},
    {"signed with the right key for another product", "other-product", "a", 0, Expect::Refused},
    {"built without a key: the unsigned behaviour", "unsigned", "", 0, Expect::Installs},
    {"built without a key, a signed release", "valid", "", 100, Expect::Installs},
    // 8 MiB where 64 bytes belong: the fetch stops at the limit (http_transfer_test counts the
    // bytes read) and leaves no file.
    {"an endless release.sig", "valid", "a", 0, Expect::Refused,
     R"({"/valid/r1/release.sig": {"generate": 8388608}})"},
};

class SignedReleaseTest : public TwoHostPhaseTest<SignatureCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("INSTALLER_TEST_SIGNED"), nullptr) << "run through signed_release_fixture.sh";
    TwoHostPhaseTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(registry_.active());
    if (GetParam().registryRecord) {
      ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, kReleaseSerialKey, kReleaseSerialValue, REG_SZ,
                                  GetParam().registryRecord,
                                  static_cast<DWORD>(std::strlen(GetParam().registryRecord) + 1)),
                ERROR_SUCCESS);
    }
    if (GetParam().faults) {
      ASSERT_TRUE(primary_.SetFaults(GetParam().faults));
      ASSERT_TRUE(secondary_.SetFaults(GetParam().faults));
    }
  }

  std::string KeysFor(const std::string& names) const {
    std::string keys;
    for (char name : names) {
      if (name == ',') keys += ",";
      if (name == 'a' || name == 'b') keys += FixtureText(std::string("key-") + name + ".hex");
    }
    return keys;
  }

  int ProductRequests(const std::string& base) const {
    int count = 0;
    for (const char* file : {"/r1/main.exe", "/r1/capital.ini"}) {
      count += primary_.RequestCount(base + file) + secondary_.RequestCount(base + file);
    }
    return count;
  }

  ScratchFolder install_{"signed_release"};
  RegistryRedirection registry_{"signed_release"};
};

TEST_P(SignedReleaseTest, FromThePublisherToTheVerdict) {
  const SignatureCase& c = GetParam();
  const std::string base = std::string("/") + c.served;
  const std::string staging = install_.path() + "\\data\\update";
  if (c.installedSerial != 0) {
    ::CreateDirectoryA((install_.path() + "\\data").c_str(), nullptr);
    ::CreateDirectoryA(staging.c_str(), nullptr);
    ::WritePrivateProfileStringA("Release", "Serial", std::to_string(c.installedSerial).c_str(),
                                 VersionRecordPath(staging).c_str());
  }
  phase_ = std::make_shared<DownloadPhase>();
  InstallContext& context = phase_->installContext;
  context.SetInstallDir(install_.path());
  context.SetServerUrl(primary_.Url(base));
  context.primaryHost = primary_.hostPort();
  context.secondaryHost = secondary_.hostPort();
  context.releasePublicKeys = KeysFor(c.keys);
  context.SetProductId(PRODUCT_ID_TEXT);
  context.minimumReleaseSerial = c.buildMinimum;
  ASSERT_TRUE(c.keys[0] == '\0' || !context.releasePublicKeys.empty());
  ASSERT_TRUE(StartInstallThread(phase_));

  if (c.expect == Expect::Installs) {
    ASSERT_TRUE(WaitUntil([&] { return PhaseThreadsEnded(*phase_); }, kPhaseEndTimeoutMs)) << c.what;
    EXPECT_EQ(phase_->downloadComplete.load(), 1) << c.what;
    EXPECT_EQ(phase_->networkFailed.load(), 0) << c.what;
    EXPECT_EQ(ProductRequests(base), 2) << c.what;
    const int signatureRequests =
        primary_.RequestCount(base + "/r1/release.txt") + primary_.RequestCount(base + "/r1/release.sig");
    EXPECT_EQ(signatureRequests, c.keys[0] == '\0' ? 0 : 2) << c.what << ": a build without keys asks for no more";
    EXPECT_EQ(context.releaseVerified, c.keys[0] != '\0') << c.what;
    WriteReleaseSerial(context, staging);
    const std::string recorded = ReadManifestText(VersionRecordPath(staging), "Release", "Serial");
    EXPECT_EQ(recorded, c.keys[0] == '\0' ? std::string(c.installedSerial ? "100" : "") : "100") << c.what;
    // The per-user record, as this installation was not machine-wide; the machine's stays empty.
    char machineRecord[32] = {};
    DWORD size = sizeof machineRecord;
    ::RegGetValueA(HKEY_CURRENT_USER, kReleaseSerialKey, kReleaseSerialValue, RRF_RT_REG_SZ, nullptr, machineRecord,
                   &size);
    EXPECT_STREQ(machineRecord, c.keys[0] == '\0' ? (c.registryRecord ? c.registryRecord : "") : "100") << c.what;
    EXPECT_NE(::RegGetValueA(HKEY_LOCAL_MACHINE, kReleaseSerialKey, kReleaseSerialValue, RRF_RT_ANY, nullptr, nullptr,
                             nullptr),
              ERROR_SUCCESS)
        << c.what;
    std::lock_guard<CriticalSection> guard(context.lock);
    for (const DownloadJob* job : context.jobs) EXPECT_EQ(job->hasSha256, c.keys[0] != '\0') << job->relativePath;
    return;
  }

  // Refused: the phase keeps failing, and shows it, as for an unreachable md5.txt.
  WaitUntil([] { return false; }, kRefusalWatchMs);
  EXPECT_EQ(phase_->networkFailed.load(), 1) << c.what;
  EXPECT_EQ(phase_->downloadComplete.load(), 0) << c.what;
  if (c.expect == Expect::Refused) {
    EXPECT_GE(secondary_.RequestCount(base + "/update.ini"), 1) << c.what << ": the next host was not tried";
    EXPECT_FALSE(context.releaseVerified) << c.what;
    EXPECT_EQ(ProductRequests(base), 0) << c.what << ": a product file was fetched before the release was refused";
    if (c.faults) {
      EXPECT_TRUE(WaitUntil([&] { return ::GetFileAttributesA((staging + "\\release.sig").c_str()) ==
                                         INVALID_FILE_ATTRIBUTES; },
                            kPhaseEndTimeoutMs))
          << c.what;
    }
    return;
  }
  // The release itself is sound; the forged file fails its SHA-256 however often it is fetched.
  EXPECT_TRUE(context.releaseVerified) << c.what;
  EXPECT_GE(primary_.RequestCount(base + "/r1/main.exe"), 2) << c.what;
  {
    std::lock_guard<CriticalSection> guard(context.lock);
    for (const DownloadJob* job : context.jobs) {
      if (job->relativePath == "\\main.exe") {
        EXPECT_NE(job->state, Staged) << c.what << ": the forged file was accepted";
      }
    }
  }
  // Nothing unverified waits in the staging folder under the product file's name: between two
  // tries (a pause of 500 ms or more) the forged file is gone, the verified one stays.
  EXPECT_TRUE(WaitUntil([&] { return ::GetFileAttributesA((staging + "\\main.exe").c_str()) == INVALID_FILE_ATTRIBUTES; },
                        kPhaseEndTimeoutMs))
      << c.what;
  EXPECT_NE(::GetFileAttributesA((staging + "\\capital.ini").c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, SignedReleaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignatureCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             const char ch = *p;
                             name += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
