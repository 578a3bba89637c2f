// Updates by patch through the download phase: release 1 lies in the install folder, the servers
// offer release 2 with patches from it (patch_update_fixture.sh published both with the native
// publisher), and the phase stages release 2. The servers' logs tell what was fetched; the staged
// files must equal release 2's byte for byte, however the patches fare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "download/download_phase.h"
#include "patch/patch_files.h"
#include "patch/patch_list_format.h"
#include "phase_ending.h"
#include "system/product_id.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"
#include "text/gbk_text.h"

namespace {

// Joins the folder named by INSTALLER_TEST_PATCHES with a backslash-separated relative path. SetUp
// asserts the variable is set before any case reaches this, so the bare-backslash result for an
// unset variable is never used.
std::string FixturePath(const std::string& relative) {
  const char* folder = std::getenv("INSTALLER_TEST_PATCHES");
  return std::string(folder ? folder : "") + "\\" + relative;
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string, so a
// staged file that is absent fails the byte comparisons below instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes the bytes unchanged. The parent folder must already exist, which is why the
// test creates install_\data before copying release 1 into it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Release 1 is copied into the install folder. Release 2 adds new.txt, which has no older copy to
// patch, so every case expects it fetched whole exactly once.
const char* const kFirstRelease[] = {"main.exe", "data\\quotes.csv", "capital.ini"};
const char* const kSecondRelease[] = {"main.exe", "data\\quotes.csv", "capital.ini", "new.txt"};

// How a case expects main.exe and quotes.csv to reach the staging folder, checked against the
// servers' request counts.
enum class Fetch { Patch, Whole, None };

// served picks the server path prefix, and so the published set. signedRelease decides both
// whether public keys are given and whether releaseVerified must come out true. usePatches is
// copied into the install context.
struct PatchCase {
  const char* what;
  const char* served;
  bool signedRelease;
  bool usePatches;
  bool changeInstalledMain;  // the user's copy of main.exe differs from release 1's
  Fetch main;
  Fetch quotes;
};

// Each row runs once as its own test. For example, the corrupt-patch row expects main.exe whole
// and quotes.csv by patch, and its main.exe patch is still requested once before the fallback.
const PatchCase kCases[] = {
    {"patches from the installed release", "patched", false, true, false, Fetch::Patch, Fetch::Patch},
    {"a signed release's patches", "signed", true, true, false, Fetch::Patch, Fetch::Patch},
    {"a corrupt patch falls back to the whole file", "corrupt-patch", false, true, false, Fetch::Whole, Fetch::Patch},
    {"a locally changed installed file is fetched whole", "patched", false, true, true, Fetch::Whole, Fetch::Patch},
    {"patches turned off: as before", "patched", false, false, false, Fetch::Whole, Fetch::Whole},
};

// Uses primary_, secondary_ and phase_ from TwoHostPhaseTest, whose TearDown ends whatever phase
// the case started.
class PatchUpdateTest : public TwoHostPhaseTest<PatchCase> {
 protected:
  // The variable is checked first so that no fixture path is built on an empty folder; the base
  // then clears both servers' records for this case.
  void SetUp() override {
    ASSERT_NE(std::getenv("INSTALLER_TEST_PATCHES"), nullptr) << "run through patch_update_fixture.sh";
    TwoHostPhaseTest::SetUp();
  }

  // Sums over both hosts because the phase may send a request to either one. The counts cover only
  // this case, since SetUp reset the servers.
  int Requests(const std::string& path) const { return primary_.RequestCount(path) + secondary_.RequestCount(path); }

  // The patch from release 1's copy of `file` to release 2's, as the installer asks for it.
  std::string PatchRequestPath(const std::string& base, const std::string& file) const {
    // The digest comes from release 1's fixture copy, not the installed one. For the row whose
    // installed main.exe was changed, this names the patch an unchanged copy would have needed,
    // and that patch is expected to be requested zero times.
    Digest digest{};
    uint64_t size = 0;
    EXPECT_TRUE(DigestOfFile(FixturePath("product-1\\" + file), digest, size));
    return base + "/r2" + BackslashesToSlashes(PatchRelativePath("\\" + file, digest));
  }

  ScratchFolder install_{"patch_update"};
};

TEST_P(PatchUpdateTest, StagesTheNewReleaseFromTheInstalledOne) {
  const PatchCase& c = GetParam();
  ::CreateDirectoryA((install_ / "data").c_str(), nullptr);
  for (const char* file : kFirstRelease) WriteFile(install_ / file, ReadFile(FixturePath(std::string("product-1\\") + file)));
  // Kept so the test can check later that the phase only read the installed main.exe.
  const std::string installedMain = ReadFile(install_ / "main.exe");
  // The first 1000 bytes plus new text give a file whose digest matches release 1's main.exe no
  // longer.
  if (c.changeInstalledMain) WriteFile(install_ / "main.exe", installedMain.substr(0, 1000) + "changed by the user");

  const std::string base = std::string("/") + c.served;
  // Assigned before the thread starts, so TearDown ends the phase even when an assertion below
  // fails.
  phase_ = std::make_shared<DownloadPhase>();
  InstallContext& context = phase_->installContext;
  context.SetInstallDir(install_.path());
  context.SetServerUrl(primary_.Url(base));
  context.primaryHost = primary_.hostPort();
  context.secondaryHost = secondary_.hostPort();
  // Unsigned cases get no keys. The key file is trimmed of white space before use.
  context.releasePublicKeys = c.signedRelease ? TrimWhiteSpace(ReadFile(FixturePath("key.hex"))) : "";
  context.usePatches = c.usePatches;
  context.SetProductId(PRODUCT_ID_TEXT);
  ASSERT_TRUE(StartInstallThread(phase_));
  // The wait ends once the install thread and every worker slot are null, or after
  // kPhaseEndTimeoutMs.
  ASSERT_TRUE(WaitUntil([&] { return PhaseThreadsEnded(*phase_); }, kPhaseEndTimeoutMs)) << c.what;
  EXPECT_EQ(phase_->downloadComplete.load(), 1) << c.what;
  // Three jobs match the staged files: release 2's four files minus capital.ini.
  EXPECT_EQ(phase_->jobsDone.load(), 3) << c.what;
  EXPECT_EQ(context.releaseVerified, c.signedRelease) << c.what;

  for (const char* file : kSecondRelease) {
    const std::string staged = install_ / (std::string("data\\update\\") + file);
    if (std::string(file) == "capital.ini") {
      EXPECT_EQ(::GetFileAttributesA(staged.c_str()), INVALID_FILE_ATTRIBUTES) << c.what << ": unchanged, not staged";
      continue;
    }
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing whole file contents.
    EXPECT_TRUE(ReadFile(staged) == ReadFile(FixturePath(std::string("product-2\\") + file))) << c.what << ": " << file;
  }
  // The installed copies are only read, and nothing of the patches stays behind.
  EXPECT_TRUE(ReadFile(install_ / "data\\quotes.csv") == ReadFile(FixturePath("product-1\\data\\quotes.csv"))) << c.what;
  // Skipped when the test itself overwrote main.exe, because installedMain no longer holds that
  // copy's bytes.
  if (!c.changeInstalledMain) {
    EXPECT_TRUE(ReadFile(install_ / "main.exe") == installedMain) << c.what;
  }
  WIN32_FIND_DATAA found;
  // Any name starting with ~ left in the staging folder fails here, and its name is printed.
  UniqueFind leftover(::FindFirstFileA((install_ / "data\\update\\~*").c_str(), &found));
  EXPECT_FALSE(leftover) << c.what << ": " << found.cFileName;
  EXPECT_EQ(::GetFileAttributesA((install_ / "data\\update\\patches.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  // File names use backslashes, and the request path under /r2/ uses slashes.
  const auto fetchedWhole = [&](const char* file) { return Requests(base + "/r2/" + BackslashesToSlashes(file)); };
  const auto fetchedPatch = [&](const char* file) { return Requests(PatchRequestPath(base, file)); };
  EXPECT_EQ(fetchedWhole("new.txt"), 1) << c.what;
  EXPECT_EQ(fetchedWhole("capital.ini"), 0) << c.what;
  EXPECT_EQ(Requests(base + "/r2/patches.txt"), c.usePatches ? 1 : 0) << c.what;
  EXPECT_EQ(fetchedWhole("main.exe"), c.main == Fetch::Whole ? 1 : 0) << c.what << ": main.exe whole";
  EXPECT_EQ(fetchedWhole("data\\quotes.csv"), c.quotes == Fetch::Whole ? 1 : 0) << c.what << ": quotes whole";
  // A corrupt patch is fetched and fails; a changed copy finds no patch to ask for.
  const int mainPatch = c.main == Fetch::Patch || std::string(c.served) == "corrupt-patch" ? 1 : 0;
  // In the corrupt-patch row, main.exe is Whole and its patch is still counted once. In the
  // changed-copy row, main.exe is Whole, served is "patched", and the count is zero.
  EXPECT_EQ(fetchedPatch("main.exe"), mainPatch) << c.what << ": main.exe's patch";
  EXPECT_EQ(fetchedPatch("data\\quotes.csv"), c.quotes == Fetch::Patch ? 1 : 0) << c.what << ": quotes' patch";
}

// One test instance per row of kCases; GetParam returns that row.
INSTANTIATE_TEST_SUITE_P(Cases, PatchUpdateTest, ::testing::ValuesIn(kCases));

}  // namespace
