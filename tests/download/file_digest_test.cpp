/*
 * Checks FileMatchesDigest against files on disk, with jobs built by parsing job-list lines so
 * that each expected digest passes through the same list format a release uses. Cases cover hex
 * letter case, word order, a one-digit change, missing paths and folders, files longer than one
 * read buffer, truncated downloads, signed jobs that also need a SHA-256, and files another handle
 * holds open without sharing.
 */
#include "release/file_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/job_list_format.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "digest/stream_digests.h"
#include "support/scratch_folder.h"

namespace {

// Parses one job line; if the parse yields no job, a default DownloadJob comes back, so a
// malformed line still gives a job to compare against.
DownloadJob JobFromLine(const std::string& line) {
  std::vector<DownloadJob> jobs;
  ParseJobList(line, jobs);
  return jobs.empty() ? DownloadJob() : jobs[0];
}

// Builds a job for a buffer by digesting it, formatting that digest and the length into a list
// line and parsing the line back, so the test covers the format's round trip.
DownloadJob JobFor(const std::string& content) {
  // The length is narrowed to 32 bits, so the content passed here must stay below 4 GiB.
  const Digest digest = DigestOfBuffer(content.data(), static_cast<uint32_t>(content.size()));
  return JobFromLine(FormatJobLine(digest, content.size(), "\\f"));
}

TEST(FileMatchesDigest, ComparesTheListWords) {
  ScratchFolder scratch("file_digest");
  const std::string empty = scratch / "empty.bin";
  const std::string abc = scratch / "abc.txt";
  ASSERT_TRUE(WriteBytes(empty, ""));
  ASSERT_TRUE(WriteBytes(abc, "abc"));
  struct Case {
    std::string path;
    const char* line;
    bool matches;
  };
  const Case cases[] = {
      {empty, "d98c1dd404b2008f980980e97e42f8ec\t0\t\\f", true},
      {abc, "98500190b04fd23c7d3f96d6727fe128\t0\t\\f", true},
      {abc, "98500190B04FD23C7D3F96D6727FE128\t0\t\\f", true},
      // The RFC's byte order is not the list's word order.
      {abc, "900150983cd24fb0d6963f7d28e17f72\t0\t\\f", false},
      {abc, "98500190b04fd23c7d3f96d6727fe129\t0\t\\f", false},
      {scratch / "missing.txt", "d98c1dd404b2008f980980e97e42f8ec\t0\t\\f", false},
      {scratch.path(), "d98c1dd404b2008f980980e97e42f8ec\t0\t\\f", false},
  };
  // The path and the line go into the failure message, so a failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(FileMatchesDigest(c.path, JobFromLine(c.line)), c.matches) << c.path << " " << c.line;
}

TEST(FileMatchesDigest, StreamsFilesLargerThanItsBuffer) {
  ScratchFolder scratch("file_digest");
  // 196,625 bytes: three 65,536-byte chunks plus a 17-byte tail.
  std::string content(3 * 65536 + 17, '\0');
  // The i >> 9 term rises by 128 every 65,536 bytes, so bytes at the same offset in successive
  // chunks differ and a dropped or repeated chunk changes the digest.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + (i >> 9));
  const std::string path = scratch / "big.bin";
  ASSERT_TRUE(WriteBytes(path, content));
  EXPECT_TRUE(FileMatchesDigest(path, JobFor(content)));
  // A download that broke off is one byte or one buffer short: neither matches.
  for (size_t cut : {content.size() - 1, content.size() - 65536}) {
    ASSERT_TRUE(WriteBytes(path, content.substr(0, cut)));
    EXPECT_FALSE(FileMatchesDigest(path, JobFor(content))) << "cut to " << cut;
  }
}

TEST(FileMatchesDigest, ASignedJobMatchesOnlyWithBothDigests) {
  ScratchFolder scratch("file_digest");
  // Below and above the length from which the two digests are computed on two threads.
  for (size_t length : {size_t{70000}, size_t{kTwoThreadDigestsFrom + 17}}) {
    std::string content(length, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + (i >> 11));
    const std::string path = scratch / "signed.bin";
    ASSERT_TRUE(WriteBytes(path, content));
    DownloadJob job = JobFor(content);
    job.hasSha256 = true;
    Sha256 sha256;
    sha256.Update(content.data(), content.size());
    job.sha256 = sha256.Finish();
    EXPECT_TRUE(FileMatchesDigest(path, job)) << length;
    // The MD5 alone is not enough for a signed job.
    job.sha256[31] ^= 1;
    EXPECT_FALSE(FileMatchesDigest(path, job)) << length;
  }
}

TEST(FileMatchesDigest, AFileHeldOpenWithoutSharingDoesNotMatch) {
  ScratchFolder scratch("file_digest");
  const std::string path = scratch / "held.txt";
  ASSERT_TRUE(WriteBytes(path, "abc"));
  {
    // A share mode of 0 makes every other open of the file fail until the holder closes.
    UniqueFile holder(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(FileMatchesDigest(path, JobFor("abc")));
  }
  // The holder's handle is closed at the end of the block above, so the same file now matches.
  EXPECT_TRUE(FileMatchesDigest(path, JobFor("abc")));
}

}  // namespace
