// A release written by publish.exe and served by nginx (release_fetch_test.sh sets both up) is
// fetched and verified the way the install thread and the workers do it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "download/manifests.h"
#include "fetch/http_transfer.h"
#include "listed_files_fetch.h"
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

  const std::vector<std::string> fetched = FetchListedFiles(downloadUrl, staging.path());
  EXPECT_EQ(std::to_string(fetched.size()), Environment("INSTALLER_TEST_RELEASE_FILES"));
  bool sawGbkName = false;
  for (const std::string& listPath : fetched) {
    for (unsigned char c : listPath) sawGbkName = sawGbkName || c >= 0x81;
  }
  EXPECT_TRUE(sawGbkName) << "the sample product should hold a file with a Chinese name";
  // nginx's own error page is not a file.
  EXPECT_FALSE(FetchToFile(downloadUrl + "/not-published.txt", staging / "nothing.txt"));
}

}  // namespace
