// Resumed transfers against the fault-injecting test server: a 40 MiB answer cut at 60 %, then
// continued with Range and If-Range, restarted when the server cannot or must not continue it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fetch/fetch_resume.h"
#include "fetch/http_transfer.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "framework/handle.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"

namespace {

constexpr uint64_t kFileSize = 40ull << 20;
constexpr uint64_t kCut = kFileSize * 6 / 10;
constexpr char kPath[] = "/r1/big.bin";
// The test server's fixed Last-Modified.
constexpr char kServersLastModified[] = "Sun, 13 Dec 2026 07:00:00 GMT";

std::string Generated(uint64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

class ResumeTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.valid()) << "INSTALLER_TEST_PRIMARY is not set: run under with_servers.py";
    ASSERT_TRUE(server_.Reset());
  }

  // The big file, cut after 60 % in the first answer only; `more` adds fault fields.
  bool ServeCutOnce(const std::string& more = "") {
    return server_.SetFaults("{\"" + std::string(kPath) + "\": {\"generate\": " + std::to_string(kFileSize) +
                             ", \"close_after\": " + std::to_string(kCut) + ", \"cut_times\": 1" + more + "}}");
  }

  bool Fetch(Digest& digest, FetchReport& report) {
    FetchOptions options;
    options.resumable = true;
    options.report = &report;
    return FetchToFileAndDigest(server_.Url(kPath), file_, digest, options);
  }

  // The first try: cut, the partial file and its sidecar stay.
  void FirstTryBreaksOff() {
    Digest digest;
    FetchReport report;
    ASSERT_FALSE(Fetch(digest, report));
    ASSERT_EQ(ReadBytes(file_).size(), kCut);
    ASSERT_TRUE(FileExists(ResumeSidecarPath(file_))) << "no sidecar beside the partial file";
  }

  const TestServerClient server_ = TestServerClient::FromEnvironment("PRIMARY");
  ScratchFolder scratch_{"resume_transfer"};
  const std::string file_ = scratch_ / "staging\\big.bin";
};

TEST_F(ResumeTransferTest, ACutAnswerIsContinuedWithRangeAndIfRange) {
  ASSERT_TRUE(ServeCutOnce());
  ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
  const std::string first = server_.RequestHead(kPath, 0);
  EXPECT_EQ(first.find("\r\nRange:"), std::string::npos) << first;

  Digest digest;
  FetchReport report;
  ASSERT_TRUE(Fetch(digest, report));
  EXPECT_EQ(report.status, 206u);
  EXPECT_EQ(report.resumedFrom, kCut);
  EXPECT_EQ(report.bytes, kFileSize - kCut);
  // The whole file's digest, the partial file's bytes read once from the disk.
  const std::string expected = Generated(kFileSize);
  EXPECT_TRUE(digest == DigestOfBuffer(expected.data(), static_cast<uint32_t>(expected.size())));
  EXPECT_TRUE(ReadBytes(file_) == expected);
  EXPECT_FALSE(FileExists(ResumeSidecarPath(file_))) << "the sidecar outlived the complete file";

  const std::string second = server_.RequestHead(kPath, 1);
  EXPECT_NE(second.find("\r\nRange: bytes=" + std::to_string(kCut) + "-\r\n"), std::string::npos) << second;
  // The ETag of the first answer: the test server makes it from the body's length and CRC.
  EXPECT_NE(second.find("\r\nIf-Range: \"2800000-"), std::string::npos) << second;

  const long long served = server_.SentBytes(kPath);
  const double ratio = static_cast<double>(served) / static_cast<double>(kFileSize);
  std::printf("bytes served for a 40 MiB file cut at 60 %%: %lld (%.4f x the file)\n", served, ratio);
  EXPECT_LE(ratio, 1.05);
}

// A signed release checks SHA-256 as well: a continued file's first bytes must reach it too.
TEST_F(ResumeTransferTest, AContinuedFileGivesBothDigestsOfTheWholeFile) {
  ASSERT_TRUE(ServeCutOnce());
  FetchOptions options;
  options.resumable = true;
  Digest md5;
  Sha256Digest sha256;
  ASSERT_FALSE(FetchToFileAndDigests(server_.Url(kPath), file_, md5, sha256, options));
  ASSERT_EQ(ReadBytes(file_).size(), kCut);
  FetchReport report;
  options.report = &report;
  ASSERT_TRUE(FetchToFileAndDigests(server_.Url(kPath), file_, md5, sha256, options));
  EXPECT_EQ(report.resumedFrom, kCut);
  const std::string expected = Generated(kFileSize);
  Sha256 whole;
  whole.Update(expected.data(), expected.size());
  EXPECT_TRUE(md5 == DigestOfBuffer(expected.data(), static_cast<uint32_t>(expected.size())));
  EXPECT_EQ(Sha256ToHex(sha256), Sha256ToHex(whole.Finish()));
}

// A host that does not answer the continuation at all costs nothing of what arrived: the partial
// file and its record wait for the next try, which continues them.
TEST_F(ResumeTransferTest, NoAnswerToTheContinuationKeepsThePartialFileAndItsRecord) {
  ASSERT_TRUE(ServeCutOnce());
  ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
  const std::string record = ReadBytes(ResumeSidecarPath(file_));
  ASSERT_TRUE(server_.SetFaults("{\"" + std::string(kPath) + "\": {\"generate\": " + std::to_string(kFileSize) +
                                ", \"delay\": 5}}"));
  FetchOptions options;
  options.resumable = true;
  options.receiveTimeoutMs = 1000;
  Digest digest;
  EXPECT_FALSE(FetchToFileAndDigest(server_.Url(kPath), file_, digest, options));
  EXPECT_EQ(server_.RequestCount(kPath), 2);
  EXPECT_EQ(ReadBytes(file_).size(), kCut) << "the partial file changed";
  EXPECT_EQ(ReadBytes(ResumeSidecarPath(file_)), record) << "the record changed";

  ASSERT_TRUE(server_.SetFaults("{\"" + std::string(kPath) + "\": {\"generate\": " + std::to_string(kFileSize) + "}}"));
  FetchReport report;
  ASSERT_TRUE(Fetch(digest, report));
  EXPECT_EQ(report.resumedFrom, kCut);
  EXPECT_TRUE(ReadBytes(file_) == Generated(kFileSize));
}

// A partial file that another program holds open without write sharing fails the fetch with
// the system's reason before anything is sent: nothing is appended, and the partial file and its
// record wait, whole, for a try that can continue them. (A read-only partial file is the same
// refusal on Windows, but not under Wine run as root, which writes it all the same.)
TEST_F(ResumeTransferTest, APartialFileThatCannotBeAppendedToFailsTheFetchAndKeepsItsRecord) {
  ASSERT_TRUE(ServeCutOnce());
  ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
  const std::string record = ReadBytes(ResumeSidecarPath(file_));
  ASSERT_TRUE(server_.SetFaults("{\"" + std::string(kPath) + "\": {\"generate\": " + std::to_string(kFileSize) + "}}"));
  {
    const UniqueFile holder(::CreateFileA(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder) << ::GetLastError();
    Digest digest;
    FetchReport report;
    EXPECT_FALSE(Fetch(digest, report));
    EXPECT_EQ(report.fileError, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(server_.RequestCount(kPath), 1) << "a request was sent for a file that cannot be written";
  }
  const std::string expected = Generated(kFileSize);
  EXPECT_TRUE(ReadBytes(file_) == expected.substr(0, kCut)) << "the partial file changed";
  EXPECT_EQ(ReadBytes(ResumeSidecarPath(file_)), record) << "the record changed";

  Digest digest;
  FetchReport report;
  ASSERT_TRUE(Fetch(digest, report));
  EXPECT_EQ(report.resumedFrom, kCut);
  EXPECT_TRUE(ReadBytes(file_) == expected);
}

TEST_F(ResumeTransferTest, ServersThatCannotOrMustNotContinueGiveTheWholeFile) {
  struct Case {
    const char* name;
    std::string secondFault;  // the fault for the second answer on
    uint64_t wholeSize;
    unsigned status;
    int requests;  // in all, the cut first one included
  };
  const std::string size = std::to_string(kFileSize);
  const Case cases[] = {
      {"no range support", "{\"generate\": " + size + ", \"no_ranges\": true}", kFileSize, 200, 2},
      {"the file changed: another ETag", "{\"generate\": " + std::to_string(kFileSize + 7) + "}", kFileSize + 7, 200,
       2},
      // Same ETag, but the partial file is longer than the file now is: 416, then the whole.
      {"416", "{\"generate\": 1000, \"etag\": \"same\"}", 1000, 200, 3},
      // A proxy that compresses every answer and serves no ranges: decoded, its 200 is the file.
      {"compressed 200", "{\"generate\": " + size + ", \"no_ranges\": true, \"gzip\": \"always\"}", kFileSize,
       200, 2},
      // A cache that serves a range of another version: never appended, the whole file asked for.
      {"206 with another ETag",
       "{\"generate\": " + size + ", \"etag\": \"\\\"other\\\"\", \"ignore_if_range\": true}", kFileSize, 200,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(server_.Reset());
    ASSERT_TRUE(ServeCutOnce(std::string(c.name) == std::string("416") ? ", \"etag\": \"same\"" : ""));
    ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
    ASSERT_TRUE(server_.SetFaults("{\"" + std::string(kPath) + "\": " + c.secondFault + "}"));
    Digest digest;
    FetchReport report;
    ASSERT_TRUE(Fetch(digest, report));
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.resumedFrom, 0u);
    EXPECT_EQ(server_.RequestCount(kPath), c.requests);
    const std::string expected = Generated(c.wholeSize);
    EXPECT_TRUE(ReadBytes(file_) == expected) << ReadBytes(file_).size() << " bytes";
    EXPECT_TRUE(digest == DigestOfBuffer(expected.data(), static_cast<uint32_t>(expected.size())));
    EXPECT_FALSE(FileExists(ResumeSidecarPath(file_)));
    // The continuation was asked for, and refused by the server, not never tried; a 416, and a
    // range of another version, cost one more request, for the whole file.
    const bool refusedRange = c.requests == 3;
    const std::string second = server_.RequestHead(kPath, 1);
    EXPECT_NE(second.find("\r\nRange: bytes=" + std::to_string(kCut) + "-\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\r\nIf-Range: "), std::string::npos) << second;
    if (refusedRange) {
      EXPECT_EQ(server_.RequestHead(kPath, 2).find("\r\nRange:"), std::string::npos);
    }
  }
}

// HTTP forbids a weak ETag in If-Range: the Last-Modified stands in for it.
TEST_F(ResumeTransferTest, AWeakETagIsPassedOverForTheLastModified) {
  ASSERT_TRUE(ServeCutOnce(", \"etag\": \"W/\\\"weak\\\"\""));
  ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
  Digest digest;
  FetchReport report;
  ASSERT_TRUE(Fetch(digest, report));
  EXPECT_EQ(report.status, 206u);
  EXPECT_EQ(report.resumedFrom, kCut);
  const std::string second = server_.RequestHead(kPath, 1);
  EXPECT_NE(second.find("\r\nIf-Range: " + std::string(kServersLastModified) + "\r\n"), std::string::npos) << second;
  const std::string expected = Generated(kFileSize);
  EXPECT_TRUE(ReadBytes(file_) == expected);
}

TEST_F(ResumeTransferTest, AnswersWithoutValidatorOrWithAnEncodingAreNotContinued) {
  for (const std::string& more : {std::string(", \"no_validators\": true"),
                                  std::string(", \"headers\": [\"Content-Encoding: identity2\"]")}) {
    SCOPED_TRACE(more);
    ASSERT_TRUE(server_.Reset());
    ASSERT_TRUE(ServeCutOnce(more));
    Digest digest;
    FetchReport report;
    ASSERT_FALSE(Fetch(digest, report));
    EXPECT_FALSE(FileExists(ResumeSidecarPath(file_)));
    ASSERT_TRUE(server_.SetFaults("{\"" + std::string(kPath) + "\": {\"generate\": " + std::to_string(kFileSize) +
                                  "}}"));
    ASSERT_TRUE(Fetch(digest, report));
    EXPECT_EQ(report.resumedFrom, 0u);
    EXPECT_EQ(server_.RequestHead(kPath, -1).find("\r\nRange:"), std::string::npos);
  }
}

TEST_F(ResumeTransferTest, AFetchThatIsNotResumableTruncatesAsBefore) {
  ASSERT_TRUE(ServeCutOnce());
  ASSERT_NO_FATAL_FAILURE(FirstTryBreaksOff());
  ASSERT_TRUE(FetchToFile(server_.Url(kPath), file_));
  EXPECT_EQ(server_.RequestHead(kPath, -1).find("\r\nRange:"), std::string::npos);
  EXPECT_EQ(ReadBytes(file_).size(), kFileSize);
}

}  // namespace
