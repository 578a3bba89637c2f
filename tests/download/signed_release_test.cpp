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
#include <ostream>
#include <string>
#include <vector>

#include "app/finish_installation.h"
#include "download/download_phase.h"
#include "log/install_log.h"
#include "text/gbk_text.h"
#include "download/manifests.h"
#include "download/signed_release.h"
#include "release/release_rules.h"
#include "release/url_rules.h"
#include "phase_ending.h"
#include "support/registry_redirection.h"
#include "system/product_id.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

// Generous: a refused release is asked for again after a pause of 500 ms, then 1 s and so on.
constexpr DWORD kRefusalTimeoutMs = 30000;

std::string FixturePath(const std::string& name) {
  const char* folder = std::getenv("INSTALLER_TEST_SIGNED");
  return std::string(folder ? folder : "") + "\\" + name;
}

std::string FixtureText(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  return TrimWhiteSpace(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

enum class Expect { Installs, Refused, FileRefused };

// What lies in the installation before the phase starts.
enum class OnDisk {
  Nothing,
  GenuineInstalled,  // the genuine product files in the install folder
  ForgedStaged,      // replaced-file's main.exe (its MD5 is the one that md5.txt lists) staged
};

struct SignatureCase {
  const char* what;
  const char* served;  // the release tree below the servers' root
  const char* keys;    // "a", "b", "a,b" or "" (a build without keys)
  const char* recordedSerial;  // the installation's [Release] Serial; null: nothing recorded
  OnDisk onDisk;
  Expect expect;
  // Installs: the product files fetched; refused: the reason of the log's refusal line, or the
  // forged file's failure line.
  int productRequests;
  const char* logged;
  const char* faults = nullptr;          // set on both servers
  uint64_t buildMinimum = 0;             // the build's INSTALLER_MINIMUM_RELEASE_SERIAL
  const char* registryRecord = nullptr;  // the machine's record of the highest accepted serial
};

const SignatureCase kCases[] = {
    {"a valid release", "valid", "a", nullptr, OnDisk::Nothing, Expect::Installs, 2, nullptr},
    {"one byte of release.txt changed", "changed-byte", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: signature does not verify"},
    {"a product file and its md5.txt line both replaced", "replaced-file", "a", nullptr, OnDisk::Nothing,
     Expect::FileRefused, 0, "failed \\main.exe: wrong SHA-256"},
    {"release.sig missing", "no-signature", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: release.txt or release.sig missing"},
    {"an unsigned release", "unsigned", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: release.txt or release.sig missing"},
    {"signed with another key", "by-key-b", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: signature does not verify"},
    {"validly signed but malformed", "malformed", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: release.txt malformed"},
    {"signed with the second key of the list", "by-key-b", "a,b", nullptr, OnDisk::Nothing, Expect::Installs, 2,
     nullptr},
    {"the same serial again", "valid", "a", "100", OnDisk::Nothing, Expect::Installs, 2, nullptr},
    {"a lower serial over an installed higher one", "older", "a", "100", OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: serial below the lowest accepted"},
    // A recorded serial that is not one the publisher writes counts as none recorded: the
    // build's floor and the machine's record still hold (rows below).
    {"a garbled recorded serial", "older", "a", "abc", OnDisk::Nothing, Expect::Installs, 2, nullptr},
    {"a recorded serial with a leading zero", "older", "a", "0100", OnDisk::Nothing, Expect::Installs, 2, nullptr},
    // Installed files pass their SHA-256 and are not fetched again.
    {"a re-install over the genuine files in place", "valid", "a", "100", OnDisk::GenuineInstalled,
     Expect::Installs, 0, nullptr},
    // The staged copy passes md5.txt but not release.txt: fetched again, and refused again.
    {"a forged copy with a matching MD5 already staged", "replaced-file", "a", nullptr, OnDisk::ForgedStaged,
     Expect::FileRefused, 0, "failed \\main.exe: wrong SHA-256"},
    // The floor holds without the install folder's version.ini: a fresh machine or folder.
    {"an old release replayed, no version.ini, the build's floor above it", "older", "a", nullptr, OnDisk::Nothing,
     Expect::Refused, 0, "signed release refused: serial below the lowest accepted", nullptr, 60},
    {"a release at the build's floor", "valid", "a", nullptr, OnDisk::Nothing, Expect::Installs, 2, nullptr, nullptr,
     100},
    {"an old release replayed, the registry's record above it", "valid", "a", nullptr, OnDisk::Nothing,
     Expect::Refused, 0, "signed release refused: serial below the lowest accepted", nullptr, 0, "150"},
    {"a damaged registry record counts as missing", "valid", "a", nullptr, OnDisk::Nothing, Expect::Installs, 2,
     nullptr, nullptr, 0, "1x0"},
    {"a damaged registry record, the build's floor still holds", "older", "a", nullptr, OnDisk::Nothing,
     Expect::Refused, 0, "signed release refused: serial below the lowest accepted", nullptr, 60, "junk"},
    {"signed with the right key for another product", "other-product", "a", nullptr, OnDisk::Nothing,
     Expect::Refused, 0, "signed release refused: signed for another product"},
    // 8 MiB where 64 bytes belong: the fetch stops at the limit (http_transfer_test counts the
    // bytes read) and leaves no file.
    {"an endless release.sig", "valid", "a", nullptr, OnDisk::Nothing, Expect::Refused, 0,
     "signed release refused: release.txt or release.sig missing",
     R"({"/valid/r1/release.sig": {"generate": 8388608}})"},
    {"built without a key: the unsigned behaviour", "unsigned", "", nullptr, OnDisk::Nothing, Expect::Installs, 2,
     nullptr},
    {"built without a key, a signed release", "valid", "", "100", OnDisk::Nothing, Expect::Installs, 2, nullptr},
};

// Failure messages name the row, not the parameter's bytes.
void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.what; }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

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
    ASSERT_TRUE(OpenInstallLog(log_));
  }

  void TearDown() override {
    TwoHostPhaseTest::TearDown();
    CloseInstallLog();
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
  const std::string log_ = install_ / "install.log";
};

TEST_P(SignedReleaseTest, FromThePublisherToTheVerdict) {
  const SignatureCase& c = GetParam();
  const std::string base = std::string("/") + c.served;
  const std::string installDir = install_ / "Brenlo";
  const std::string staging = installDir + "\\data\\update";
  if (c.recordedSerial) {
    ASSERT_TRUE(WriteBytes(VersionRecordPath(staging), std::string("[Release]\r\nSerial=") + c.recordedSerial + "\r\n"));
  }
  if (c.onDisk == OnDisk::GenuineInstalled) {
    for (const char* file : {"main.exe", "capital.ini"}) {
      ASSERT_TRUE(WriteBytes(installDir + "\\" + file, ReadBytes(FixturePath(std::string("product\\") + file))));
    }
  }
  if (c.onDisk == OnDisk::ForgedStaged) {
    const std::string forged = ReadBytes(FixturePath("served\\replaced-file\\r1\\main.exe"));
    ASSERT_TRUE(WriteBytes(staging + "\\main.exe", forged));
  }

  phase_ = std::make_shared<DownloadPhase>();
  InstallContext& context = phase_->installContext;
  context.SetInstallDir(installDir);
  ASSERT_EQ(context.GetStagingDir(), staging);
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
    EXPECT_EQ(ProductRequests(base), c.productRequests) << c.what;
    const int signatureRequests =
        primary_.RequestCount(base + "/r1/release.txt") + primary_.RequestCount(base + "/r1/release.sig");
    EXPECT_EQ(signatureRequests, c.keys[0] == '\0' ? 0 : 2) << c.what << ": a build without keys asks for no more";
    EXPECT_EQ(context.releaseVerified, c.keys[0] != '\0') << c.what;
    {
      std::lock_guard<CriticalSection> guard(context.lock);
      for (const DownloadJob* job : context.jobs) EXPECT_EQ(job->hasSha256, c.keys[0] != '\0') << job->relativePath;
    }
    // The finalisation records the verified release's serial; a build without keys leaves the
    // record as it was.
    ASSERT_EQ(MoveFilesIntoPlace(context), 0) << c.what;
    EXPECT_EQ(ReadBytes(installDir + "\\main.exe"), ReadBytes(FixturePath("product\\main.exe"))) << c.what;
    const std::string expectedSerial =
        c.keys[0] != '\0' ? std::string(std::strcmp(c.served, "older") == 0 ? "50" : "100")
                          : std::string(c.recordedSerial ? c.recordedSerial : "");
    EXPECT_EQ(ReadManifestText(VersionRecordPath(staging), "Release", "Serial"), expectedSerial) << c.what;
    // The per-user record, as this installation was not machine-wide; the machine's stays empty.
    char userRecord[32] = {};
    DWORD size = sizeof userRecord;
    ::RegGetValueA(HKEY_CURRENT_USER, kReleaseSerialKey, kReleaseSerialValue, RRF_RT_REG_SZ, nullptr, userRecord,
                   &size);
    EXPECT_EQ(std::string(userRecord),
              c.keys[0] != '\0' ? expectedSerial : std::string(c.registryRecord ? c.registryRecord : ""))
        << c.what;
    EXPECT_NE(::RegGetValueA(HKEY_LOCAL_MACHINE, kReleaseSerialKey, kReleaseSerialValue, RRF_RT_ANY, nullptr, nullptr,
                             nullptr),
              ERROR_SUCCESS)
        << c.what;
    return;
  }

  // Refused: the phase keeps failing, and shows it, as for an unreachable md5.txt; the log says
  // why, once for each host asked.
  const bool refusedTwice = WaitUntil(
      [&] { return Occurrences(ReadBytes(log_), c.logged) >= 2 && phase_->networkFailed.load() == 1; },
      kRefusalTimeoutMs);
  ASSERT_TRUE(refusedTwice) << c.what << ": no second \"" << c.logged << "\" in\n" << ReadBytes(log_);
  EXPECT_EQ(phase_->downloadComplete.load(), 0) << c.what;
  EXPECT_FALSE(FileExists(installDir + "\\main.exe")) << c.what << ": a file was moved into place";
  if (c.expect == Expect::Refused) {
    EXPECT_GE(secondary_.RequestCount(base + "/update.ini"), 1) << c.what << ": the next host was not tried";
    EXPECT_FALSE(context.releaseVerified) << c.what;
    EXPECT_EQ(ProductRequests(base), 0) << c.what << ": a product file was fetched before the release was refused";
    if (c.faults) {
      EXPECT_TRUE(WaitUntil([&] { return !FileExists(staging + "\\release.sig"); }, kPhaseEndTimeoutMs)) << c.what;
    }
    return;
  }
  // The release itself is sound; the forged file fails its SHA-256 however often it is fetched,
  // and a forged copy already staged is never taken for the file.
  EXPECT_TRUE(context.releaseVerified) << c.what;
  EXPECT_GE(primary_.RequestCount(base + "/r1/main.exe") + secondary_.RequestCount(base + "/r1/main.exe"), 2)
      << c.what;
  {
    std::lock_guard<CriticalSection> guard(context.lock);
    for (const DownloadJob* job : context.jobs) {
      if (job->relativePath == "\\main.exe") {
        EXPECT_NE(job->state, Staged) << c.what << ": the forged file was accepted";
        EXPECT_NE(job->state, InPlace) << c.what << ": the forged file was accepted";
      }
    }
  }
  // Nothing unverified waits in the staging folder under the product file's name: between two
  // tries (a pause of 500 ms or more) the forged file is gone, the verified one stays.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(staging + "\\main.exe"); }, kPhaseEndTimeoutMs)) << c.what;
  EXPECT_TRUE(FileExists(staging + "\\capital.ini")) << c.what;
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
