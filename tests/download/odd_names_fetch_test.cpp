// A release whose file and folder names are hard to carry (see odd_names_fetch_test.sh), written
// by the native publisher and served by nginx and by the test server, is fetched and verified
// the way the install thread and the workers do it: every file lands byte for byte under its
// own name, and nothing else appears in the staging folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "download/manifests.h"
#include "fetch/http_transfer.h"
#include "listed_files_fetch.h"
#include "release/url_rules.h"
#include "support/scratch_folder.h"
#include "text/gbk_text.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Every file and folder below `folder`, as "\a", "\a\b" (ANSI, so GBK).
void CollectTree(const std::string& folder, const std::string& relative, std::set<std::string>& found) {
  WIN32_FIND_DATAA entry;
  UniqueFind find(::FindFirstFileA((folder + relative + "\\*").c_str(), &entry));
  if (!find) return;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    found.insert(relative + "\\" + name);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) CollectTree(folder, relative + "\\" + name, found);
  } while (::FindNextFileA(find.get(), &entry));
}

// The list path and every folder on its way: "\a\b\c" gives "\a", "\a\b", "\a\b\c".
void AddWithFolders(const std::string& listPath, std::set<std::string>& paths) {
  for (size_t i = 1; i < listPath.size(); ++i) {
    if (IsGbkLeadByte(static_cast<unsigned char>(listPath[i]))) {
      ++i;
    } else if (listPath[i] == '\\') {
      paths.insert(listPath.substr(0, i));
    }
  }
  paths.insert(listPath);
}

class OddNamesFetch : public ::testing::TestWithParam<const char*> {};

TEST_P(OddNamesFetch, EveryFileLandsUnderItsOwnNameAndNothingElse) {
  const std::string host = Environment(GetParam());
  const std::string product = Environment("INSTALLER_TEST_PRODUCT");
  ASSERT_FALSE(host.empty() || product.empty()) << "run under odd_names_fetch_test.sh and with_servers.py";
  ScratchFolder staging("odd_names");

  const std::string serverUrl = "http://" + host + "/zentrix/update";
  ASSERT_TRUE(FetchToFile(ReleaseDescriptionUrl(serverUrl), ReleaseDescriptionPath(staging.path())));
  // "1.0 测试版" as the publisher wrote it, in GBK.
  EXPECT_EQ(ReadManifestVersion(staging.path()), "1.0 \xb2\xe2\xca\xd4\xb0\xe6");
  const std::string downloadUrl = ReadDownloadUrl(ReleaseDescriptionPath(staging.path()), serverUrl);
  std::set<std::string> expected = {"\\update.ini", "\\md5.txt"};
  std::set<std::string> listed;
  for (const std::string& listPath : FetchListedFiles(downloadUrl, staging.path())) {
    EXPECT_EQ(ReadBytes(LocalFilePath(staging.path(), listPath)), ReadBytes(product + listPath)) << listPath;
    AddWithFolders(listPath, expected);
    listed.insert(listPath);
  }
  const std::set<std::string> published = {
      "\\main.exe",     "\\data\\\x81\x5c\xca\xfd\xb1\xed.csv", "\\\x81\x5c\\\xcb\xb5\xc3\xf7.txt",
      "\\data\\\xb1\xed\x81\x5c", "\\read me.txt", "\\#1.txt", "\\100%.txt", "\\50%25.txt"};
  EXPECT_EQ(listed, published);
  std::set<std::string> found;
  CollectTree(staging.path(), "", found);
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Servers, OddNamesFetch, ::testing::Values("INSTALLER_TEST_NGINX", "INSTALLER_TEST_PRIMARY"));

}  // namespace
