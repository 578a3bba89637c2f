// A release written by publish.exe and served by nginx (release_fetch_test.sh sets both up) is
// fetched and verified the way the install thread and the workers do it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "release/file_digest.h"
#include "fetch/http_transfer.h"
#include "download/install_context.h"
#include "download/manifests.h"
#include "release/url_rules.h"
#include "support/scratch_folder.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(ReleaseFetch, FetchesAndVerifiesAReleaseServedByNginx) {
  const std::string primary = Environment("INSTALLER_TEST_RELEASE_PRIMARY");
  const std::string secondary = Environment("INSTALLER_TEST_RELEASE_SECONDARY");
  ASSERT_FALSE(secondary.empty()) << "run under release_fetch_test.sh";
  ScratchFolder staging("release_fetch");

  // The primary host does not answer: the release description comes from the secondary.
  std::string serverUrl = "http://" + primary + "/zentrix/update";
  const std::string updateIni = ReleaseDescriptionPath(staging.path());
  ASSERT_TRUE(FetchWithHostFallback(
      serverUrl, [&](const std::string& base) { return FetchToFile(ReleaseDescriptionUrl(base), updateIni); }, primary,
      secondary));
  EXPECT_EQ(serverUrl, "http://" + secondary + "/zentrix/update");
  EXPECT_EQ(ReadManifestVersion(staging.path()), Environment("INSTALLER_TEST_RELEASE_VERSION"));
  const std::string downloadUrl = ReadDownloadUrl(updateIni, serverUrl);
  EXPECT_EQ(downloadUrl, serverUrl + "/" + Environment("INSTALLER_TEST_RELEASE_FOLDER"));

  ASSERT_TRUE(FetchToFile(FileListUrl(downloadUrl), FileListPath(staging.path())));
  InstallContext context;
  EXPECT_TRUE(LoadJobList(FileListPath(staging.path()), context.jobs, context.lock));
  EXPECT_EQ(std::to_string(context.jobs.size()), Environment("INSTALLER_TEST_RELEASE_FILES"));
  bool sawGbkName = false;
  for (const DownloadJob* job : context.jobs) {
    const std::string local = LocalFilePath(staging.path(), job->relativePath);
    EXPECT_TRUE(FetchToFile(ProductFileUrl(downloadUrl, job->relativePath), local)) << job->relativePath;
    EXPECT_TRUE(FileMatchesDigest(local, *job)) << job->relativePath;
    for (unsigned char c : job->relativePath) sawGbkName = sawGbkName || c >= 0x81;
  }
  EXPECT_TRUE(sawGbkName) << "the sample product should hold a file with a Chinese name";
  // nginx's own error page is not a file.
  EXPECT_FALSE(FetchToFile(downloadUrl + "/not-published.txt", staging / "nothing.txt"));

  std::lock_guard<CriticalSection> guard(context.lock);
  context.ClearJobs();
}

}  // namespace
