// FetchToFile and VisitUrl against the fault-injecting test server (tests/support/test_server.py),
// which with_servers.py starts around this program as "primary".
#include "fetch/http_transfer.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: the WinINet header relies on its types.
#include <wininet.h>

#include <atomic>
#include <string>
#include <thread>

#include "fetch/resume_sidecar.h"
#include "release/url_rules.h"
#include "framework/handle.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

class HttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.valid()) << "INSTALLER_TEST_PRIMARY is not set: run under with_servers.py";
    ASSERT_TRUE(server_.Reset());
  }

  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::string Location(const std::string& path) const { return "Location: " + Url(path); }

  const TestServerClient server_ = TestServerClient::FromEnvironment("PRIMARY");
  ScratchFolder scratch_{"http_transfer"};
};

std::string Generated(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST_F(HttpTransferTest, FetchesABodyIntoNewFolders) {
  ASSERT_TRUE(server_.SetFaults(R"({"/r1/big.bin": {"generate": 100000}, "/r1/empty": {"body": ""}})"));
  const std::string path = scratch_ / "new\\folders\\big.bin";
  EXPECT_TRUE(FetchToFile(Url("/r1/big.bin"), path));
  EXPECT_EQ(ReadBytes(path), Generated(100000));
  // No second copy in the user's internet cache.
  DWORD entrySize = 0;
  EXPECT_FALSE(::GetUrlCacheEntryInfoA(Url("/r1/big.bin").c_str(), nullptr, &entrySize));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FetchToFile(Url("/r1/empty"), scratch_ / "empty"));
  EXPECT_EQ(ReadBytes(scratch_ / "empty"), "");

  const std::string head = server_.RequestHead("/r1/big.bin");
  EXPECT_EQ(head.find("GET /r1/big.bin\r\n"), 0u) << head;
  EXPECT_NE(head.find("\r\nAccept: text/*\r\n"), std::string::npos) << head;
  // "User-Agent:HttpClient" is added only when no agent is there yet: never a second one.
  const size_t agent = head.find("\r\nUser-Agent: ");
  EXPECT_NE(agent, std::string::npos) << head;
  EXPECT_EQ(head.find("\r\nUser-Agent: ", agent + 1), std::string::npos) << head;
}

TEST_F(HttpTransferTest, FailuresReturnFalseAndKeepWhatArrived) {
  struct Case {
    const char* name;
    const char* fault;
    std::string fileAfter;
  };
  const Case cases[] = {
      {"404 with an HTML body", R"({"status": 404, "body": "<html><body>missing</body></html>"})", ""},
      {"500", R"({"status": 500, "body": "oops"})", ""},
      {"connection closed after 1000 of 100000 bytes", R"({"generate": 100000, "close_after": 1000})", Generated(1000)},
      {"body shorter than its Content-Length", R"({"body": "0123456789", "content_length": 5000})", "0123456789"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(server_.SetFaults(std::string(R"({"/f": )") + c.fault + "}"));
    const std::string path = scratch_ / "f.bin";
    ASSERT_TRUE(WriteBytes(path, "old content, truncated by the fetch"));
    EXPECT_FALSE(FetchToFile(Url("/f"), path)) << c.name;
    EXPECT_EQ(ReadBytes(path), c.fileAfter) << c.name;
  }
}

TEST_F(HttpTransferTest, TheDigestOfAFetchIsTheDigestOfTheFileItWrote) {
  // Several reads' worth, ending in a partial one.
  ASSERT_TRUE(server_.SetFaults(R"({"/big": {"generate": 100000}, "/empty": {"body": ""},
                                    "/short": {"generate": 50000, "close_after": 20000}})"));
  const std::string big = Generated(100000);
  Digest digest{};
  ASSERT_TRUE(FetchToFileAndDigest(Url("/big"), scratch_ / "big", digest));
  EXPECT_EQ(digest, DigestOfBuffer(big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_EQ(ReadBytes(scratch_ / "big"), big);
  ASSERT_TRUE(FetchToFileAndDigest(Url("/empty"), scratch_ / "empty", digest));
  EXPECT_EQ(digest, DigestOfBuffer("", 0));

  const Digest untouched = {1, 2, 3, 4};
  digest = untouched;
  EXPECT_FALSE(FetchToFileAndDigest(Url("/short"), scratch_ / "short", digest));
  EXPECT_EQ(digest, untouched) << "a failed fetch leaves the digest alone";
}

// Copies good and bad, from nginx and the test server, are in compressed_fetch_test; only the
// test server can cut a connection in the middle of a compressed body.
TEST_F(HttpTransferTest, ACompressedBodyCutOffMidwayNeverMatches) {
  ASSERT_TRUE(server_.SetFaults(R"({"/f": {"generate": 200000, "gzip": true, "close_after_fraction": 0.5}})"));
  FetchOptions options;
  options.acceptGzip = true;
  Digest digest{};
  const bool fetched = FetchToFileAndDigest(Url("/f"), scratch_ / "f.bin", digest, options);
  EXPECT_FALSE(fetched && digest == DigestOfBuffer(Generated(200000).data(), 200000));
  EXPECT_NE(server_.RequestHead("/f").find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos);

  // Without a digest to compare, nothing shows that a compressed body arrived whole (Wine's
  // decoder ends a cut stream as if it were complete): such fetches ask for the file as it is.
  ASSERT_TRUE(server_.SetFaults(R"({"/m": {"generate": 200000, "gzip": true}})"));
  EXPECT_TRUE(FetchToFile(Url("/m"), scratch_ / "m.bin", options));
  EXPECT_EQ(ReadBytes(scratch_ / "m.bin"), Generated(200000));
  EXPECT_EQ(server_.RequestHead("/m").find("Accept-Encoding"), std::string::npos);
}

TEST_F(HttpTransferTest, ABodyPastItsByteLimitStopsThereAndLeavesNothing) {
  // 100 MiB that gzip makes about 1 MiB: only the decoded count shows what the file would be.
  ASSERT_TRUE(server_.SetFaults(R"({"/f": {"generate": 100000}, "/bomb": {"generate": 104857600, "gzip": true}})"));
  const struct {
    const char* name;
    const char* path;
    uint64_t limit;
    bool fetched;
  } cases[] = {
      {"exactly at the limit", "/f", 100000, true},
      {"one byte past it", "/f", 99999, false},
      {"a compressed answer decoding past it", "/bomb", 1000, false},
  };
  for (const auto& c : cases) {
    const std::string path = scratch_ / "limited.bin";
    FetchReport report;
    FetchOptions options;
    options.acceptGzip = true;
    options.resumable = true;
    options.byteLimit = c.limit;
    options.report = &report;
    Digest digest{};
    EXPECT_EQ(FetchToFileAndDigest(Url(c.path), path, digest, options), c.fetched) << c.name;
    EXPECT_EQ(report.overLimit, !c.fetched) << c.name;
    EXPECT_LE(report.bytes, c.limit) << c.name;
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.fetched) << c.name;
    EXPECT_EQ(LoadResumeRecord(path).validator, "") << c.name;
    ::DeleteFileA(path.c_str());
  }
  EXPECT_NE(server_.RequestHead("/bomb").find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos);
}

TEST_F(HttpTransferTest, AStalledBodyFailsAfterTheReceiveTimeOut) {
  ASSERT_TRUE(server_.SetFaults(R"({"/stall": {"generate": 50000, "stall_after": 25000, "stall_seconds": 60}})"));
  FetchOptions options;
  options.receiveTimeoutMs = 1500;
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(FetchToFile(Url("/stall"), scratch_ / "stall.bin", options));
  // Generous: only a hang fails this.
  EXPECT_LT(::GetTickCount() - start, 30000u);
  // Whatever was read before the stall stays; a read waits to fill its buffer, so the tail of
  // what the server sent may not have reached the file.
  const std::string partial = ReadBytes(scratch_ / "stall.bin");
  EXPECT_LE(partial.size(), 25000u);
  EXPECT_EQ(partial, Generated(partial.size()));
}

TEST_F(HttpTransferTest, ARequestedStopEndsTheTransferBeforeTheNextRead) {
  ASSERT_TRUE(server_.SetFaults(R"({"/f": {"generate": 100000}})"));
  std::atomic<bool> stop{true};
  FetchOptions options;
  options.stop = &stop;
  EXPECT_FALSE(FetchToFile(Url("/f"), scratch_ / "stopped.bin", options));
  EXPECT_EQ(ReadBytes(scratch_ / "stopped.bin"), "");
  stop.store(false);
  EXPECT_TRUE(FetchToFile(Url("/f"), scratch_ / "stopped.bin", options));
  EXPECT_EQ(ReadBytes(scratch_ / "stopped.bin"), Generated(100000));
}

// Generous: at 16 KiB/s the first two reads take about 1.3 s.
constexpr DWORD kReceivingTimeoutMs = 30000;

TEST_F(HttpTransferTest, AStopEndsATransferThatIsStillReceivingWithinOneRead) {
  // 512 KiB at 16 KiB/s would take half a minute; one read of 10,240 bytes takes 0.6 s.
  ASSERT_TRUE(server_.SetFaults(R"({"/slow": {"generate": 524288, "rate": 16384}})"));
  std::atomic<bool> stop{false};
  FetchOptions options;
  options.stop = &stop;
  bool fetched = true;
  DWORD endedAt = 0;
  std::thread fetcher([&] {
    fetched = FetchToFile(Url("/slow"), scratch_ / "slow.bin", options);
    endedAt = ::GetTickCount();
  });
  // A few reads in: two reads' worth is on its way.
  const bool receiving = WaitUntil([&] { return server_.SentBytes("/slow") >= 20480; }, kReceivingTimeoutMs);
  const DWORD stoppedAt = ::GetTickCount();
  stop.store(true);
  fetcher.join();
  ASSERT_TRUE(receiving) << "the transfer never got going";
  EXPECT_FALSE(fetched);
  EXPECT_LT(endedAt - stoppedAt, 2000u) << "the transfer went on after the stop";
  const std::string partial = ReadBytes(scratch_ / "slow.bin");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), 524288u / 2);
  EXPECT_EQ(partial, Generated(partial.size()));
}

TEST_F(HttpTransferTest, NothingIsSentWhenTheLocalFileCannotBeOpened) {
  ASSERT_TRUE(server_.SetFaults(R"({"/x": {"body": "x"}})"));
  for (size_t length : {260u, 300u}) {
    std::string path = scratch_.path() + "\\";
    path += std::string(length - path.size(), 'p');
    ASSERT_EQ(path.size(), length);
    EXPECT_FALSE(FetchToFile(Url("/x"), path)) << length;
  }
  // 260 bytes in GBK, far fewer characters: too long for a MAX_PATH buffer of bytes all the same.
  std::string gbkPath = scratch_.path() + "\\";
  while (gbkPath.size() < 260) gbkPath += gbkPath.size() == 259 ? "p" : "\xb1\xed";
  ASSERT_EQ(gbkPath.size(), 260u);
  EXPECT_FALSE(FetchToFile(Url("/x"), gbkPath));
  const std::string held = scratch_ / "held.bin";
  ASSERT_TRUE(WriteBytes(held, "kept"));
  {
    UniqueFile holder(::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(FetchToFile(Url("/x"), held));
  }
  EXPECT_EQ(ReadBytes(held), "kept");
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(HttpTransferTest, UnusableUrlsFailWithAnEmptyFile) {
  for (const std::string& url : {std::string("/md5.txt"), std::string("ftp://127.0.0.1/x"), std::string("http://")}) {
    const std::string path = scratch_ / "u.bin";
    ASSERT_TRUE(WriteBytes(path, "old"));
    EXPECT_FALSE(FetchToFile(url, path)) << url;
    EXPECT_EQ(ReadBytes(path), "") << url;
  }
  // Nothing listens on port 1.
  EXPECT_FALSE(FetchToFile("http://127.0.0.1:1/x", scratch_ / "refused.bin"));
}

TEST_F(HttpTransferTest, NoCookiesAreKeptOrSent) {
  ASSERT_TRUE(server_.SetFaults(R"({"/login": {"body": "hi", "headers": ["Set-Cookie: session=42; Path=/"]},
                                   "/next": {"body": "again"}})"));
  EXPECT_TRUE(FetchToFile(Url("/login"), scratch_ / "login"));
  EXPECT_TRUE(FetchToFile(Url("/next"), scratch_ / "next"));
  const std::string head = server_.RequestHead("/next");
  EXPECT_FALSE(head.empty());
  EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
}

TEST_F(HttpTransferTest, ListPathsTravelAsGbkBytes) {
  // 乗数 in GBK; 乗's second byte is 0x5C and must not become a slash.
  const std::string relative = "\\data\\\x81\x5C\xca\xfd.csv";
  ASSERT_TRUE(server_.SetFaults(R"({"/r1/data/%81%5C%CA%FD.csv": {"body": "factor"}})"));
  const std::string local = LocalFilePath(scratch_.path(), relative);
  EXPECT_TRUE(FetchToFile(ProductFileUrl(Url("/r1"), relative), local));
  EXPECT_EQ(ReadBytes(local), "factor");
  EXPECT_EQ(server_.RequestCount("/r1/data/\x81\x5C\xca\xfd.csv"), 1);
}

// A "Location:" line without the blank is not followed either; that is decided on the raw header
// text (FindRedirectTarget's tests). Wine rebuilds raw header lines as "Name: value", so the case
// cannot be shown end to end here.
// Far above a loopback visit, below two of the visit's 10 s time-outs: a visit that hangs, or
// waits out a time-out it should not meet, fails.
constexpr DWORD kVisitBoundMs = 15000;

TEST_F(HttpTransferTest, VisitUrlFollowsOneRedirectAtMost) {
  struct Case {
    const char* name;
    std::string faults;
    bool followed;  // the Location target /v2 was asked for, once
  };
  const std::string to2 = "\"" + Location("/v2") + "\"";
  const std::string to3 = "\"" + Location("/v3") + "\"";
  const Case cases[] = {
      {"200", R"({"/v1": {"body": "x"}})", false},
      {"302 to a 302", R"({"/v1": {"status": 302, "headers": [)" + to2 + R"(]}, "/v2": {"status": 302, "headers": [)" +
                           to3 + "]}}",
       true},
      {"301", R"({"/v1": {"status": 301, "headers": [)" + to2 + "]}}", true},
      {"303", R"({"/v1": {"status": 303, "headers": [)" + to2 + "]}}", true},
      {"302 without Location", R"({"/v1": {"status": 302}})", false},
      {"401 with a Location", R"({"/v1": {"status": 401, "headers": [)" + to2 + "]}}", false},
      {"307 is not followed", R"({"/v1": {"status": 307, "headers": [)" + to2 + "]}}", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(server_.Reset());
    ASSERT_TRUE(server_.SetFaults(c.faults)) << c.faults;
    const DWORD started = ::GetTickCount();
    VisitUrl(Url("/v1?a=1"));
    EXPECT_LT(::GetTickCount() - started, kVisitBoundMs) << c.name;
    EXPECT_EQ(server_.RequestCount("/v1"), 1) << c.name;
    EXPECT_EQ(server_.RequestHead("/v1").find("GET /v1?a=1\r\n"), 0u) << c.name << ": " << server_.RequestHead("/v1");
    EXPECT_EQ(server_.RequestCount("/v2"), c.followed ? 1 : 0) << c.name;
    EXPECT_EQ(server_.RequestCount("/v3"), 0) << c.name;
    EXPECT_EQ(server_.RequestCount(), c.followed ? 2 : 1) << c.name;
  }
  // Failures are swallowed, and end within the visit's own time-outs.
  ASSERT_TRUE(server_.Reset());
  for (const char* url : {"http://127.0.0.1:1/nobody-listens", "not a url"}) {
    const DWORD started = ::GetTickCount();
    VisitUrl(url);
    EXPECT_LT(::GetTickCount() - started, kVisitBoundMs) << url;
  }
  EXPECT_EQ(server_.RequestCount(), 0);
}

}  // namespace
