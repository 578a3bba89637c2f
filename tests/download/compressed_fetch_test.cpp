// Compressed copies through the real transfer and the platform's decoding, one table against
// three servers serving the same folder (compressed_fetch_test.sh writes it): nginx with
// gzip_static, the test server, which sends copies the same way, and a test server that ignores
// Accept-Encoding. Only the right file, whole, ends in a fetch whose digest matches; a caller
// fetches every other outcome again, like any mismatch.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fetch/http_transfer.h"
#include "digest/md5.h"
#include "support/scratch_folder.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A Linux path as Wine's Z: drive shows it.
std::string WindowsPathOf(const std::string& linuxPath) {
  std::string path = "Z:" + linuxPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

Digest DigestOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  Md5 md5;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) md5.Update(chunk.data(), static_cast<size_t>(in.gcount()));
  }
  return md5.Finish();
}

struct Server {
  const char* name;
  const char* addressVariable;
  bool sendsCopies;
};

class CompressedFetch : public ::testing::TestWithParam<Server> {};

TEST_P(CompressedFetch, OnlyTheRightFileWholeMatchesItsDigest) {
  const Server& server = GetParam();
  const std::string address = Environment(server.addressVariable);
  const std::string served = Environment("INSTALLER_TEST_SERVED");
  ASSERT_FALSE(address.empty() || served.empty()) << "run under compressed_fetch_test.sh and with_servers.py";
  struct Case {
    const char* file;
    bool matchesWhenCopiesAreSent;
  };
  const Case cases[] = {
      {"copy.csv", true},      // decoded byte for byte
      {"plain.csv", true},     // no copy: sent as it is
      {"corrupt.csv", false},  // one byte of the copy inverted
      {"other.csv", false},    // the copy holds another file's content
      {"cut.csv", false},      // the copy ends halfway through its stream
      {"large.bin", true},     // 300 MiB decoded from a copy of about 1 MiB
  };
  ScratchFolder scratch{"compressed_fetch"};
  FetchOptions options;
  options.acceptGzip = true;
  for (const Case& c : cases) {
    const std::string path = scratch / c.file;
    Digest digest{};
    const bool fetched =
        FetchToFileAndDigest("http://" + address + "/zentrix/update/" + c.file, path, digest, options);
    const bool matches = fetched && digest == DigestOfFile(WindowsPathOf(served + "/" + c.file));
    EXPECT_EQ(matches, c.matchesWhenCopiesAreSent || !server.sendsCopies) << server.name << ": " << c.file;
    ::DeleteFileA(path.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, CompressedFetch,
                         ::testing::Values(Server{"nginx", "INSTALLER_TEST_NGINX", true},
                                           Server{"test server", "INSTALLER_TEST_PRIMARY", true},
                                           Server{"server ignoring Accept-Encoding", "INSTALLER_TEST_SECONDARY",
                                                  false}),
                         [](const ::testing::TestParamInfo<Server>& info) {
                           return std::string(info.param.addressVariable).substr(sizeof "INSTALLER_TEST_" - 1);
                         });

}  // namespace
