/*
 * Checks the text format of a release's file list and the rules around it. ParseJobList turns
 * tab-separated lines of digest, size and path into DownloadJob records, and FormatJobLine writes
 * lines it reads back. JobHasDigest compares all four digest words. IsSafeRelativePath,
 * NamesDevice, ParseCheckedJobList and NameProblem decide which paths a list may hold. A table of
 * ParseCase entries drives the lenient parser, giving each text, the expected return value and the
 * jobs expected in order. The last test fixes the byte bound FetchByteLimit gives each kind of
 * fetched file.
 */
#include "release/job_list_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/fetch_limits.h"
#include "release/url_rules.h"

namespace {

// The fields compared for each parsed job: the path, the first digest word and the low 32 bits of
// the size. ReadsListTexts also expects sizeHigh to be 0 in every case.
struct ExpectedJob {
  std::string path;
  uint32_t digest0;
  uint32_t sizeLow;
};

// hadText is the expected return of ParseJobList, which is false only for the all-blank text. jobs
// holds the expected entries in list order, and an empty one means nothing may be parsed.
struct ParseCase {
  const char* name;
  std::string text;
  bool hadText;
  std::vector<ExpectedJob> jobs;
};

// Line heads: 32 hex digits of digest, a tab, 16 hex digits of size and a tab. The cases expect kA
// to read as first word 0x98500190 with size 3, and kB as 0xd98c1dd4 with size 0x10 (16).
const std::string kA = "98500190b04fd23c7d3f96d6727fe128\t0000000000000003\t";
const std::string kB = "d98c1dd404b2008f980980e97e42f8ec\t0000000000000010\t";
// 乗 is 81 5C in GBK: its second byte is a backslash byte but not a separator.
const std::string kGbkName = "\\data\\\x81\x5C\xca\xfd.csv";

// Worked case: with a bare LF, kA + "\\one\n" + kB + "\\two" is a single line. Its path is what
// follows the last tab, "\\two", and its head is still kA, so the job gets word 0x98500190 and
// size 3. A head of only "1234" still sets word 0 to 0x1234 and leaves the size at 0.
const ParseCase kCases[] = {
    {"blank text", " \r\n\t ", false, {}},
    {"three lines and a trailing CR LF, in order",
     kA + "\\main.exe\r\n" + kB + "\\bin\\a.dll\r\n" + kA + "\\capital.ini\r\n",
     true,
     {{"\\main.exe", 0x98500190, 3}, {"\\bin\\a.dll", 0xd98c1dd4, 0x10}, {"\\capital.ini", 0x98500190, 3}}},
    {"CR LF CR LF ends the list after the first entry", kA + "\\one\r\n\r\n" + kB + "\\two\r\n", true, {{"\\one", 0x98500190, 3}}},
    {"a line without tabs is a path with digest and size 0", "\\readme.txt", true, {{"\\readme.txt", 0, 0}}},
    {"a path holding a tab keeps only what follows the last tab", kA + "\\odd\t\\name.txt", true, {{"\\name.txt", 0x98500190, 3}}},
    {"a bare LF does not end a line", kA + "\\one\n" + kB + "\\two", true, {{"\\two", 0x98500190, 3}}},
    {"upper-case digits", "98500190B04FD23C7D3F96D6727FE128\t000000000000000A\t\\x", true, {{"\\x", 0x98500190, 10}}},
    {"a short head leaves the fields it lacks at 0", "1234\t\\x", true, {{"\\x", 0x1234, 0}}},
    {"blanks around the path are trimmed", kA + "  \\spaced.txt \t\r\n", true, {{"\\spaced.txt", 0x98500190, 3}}},
    {"the text ends at its first zero byte", kA + "\\kept\r\n" + std::string(1, '\0') + kB + "\\lost", true,
     {{"\\kept", 0x98500190, 3}}},
    {"a GBK trail byte 0x5C is part of its character", kA + kGbkName, true, {{kGbkName, 0x98500190, 3}}},
    {"paths that could leave the folder are dropped, their neighbours kept",
     kA + "\\..\\evil.exe\r\n" + kA + "\\ok1\r\n" + kA + "\\a\\..\\..\\evil\r\n" + kA + "\\.\\x\r\n" + kA +
         "\\\\server\\share\\x\r\n" + kA + "\\C:\\x\r\n" + kA + "\\a.txt:stream\r\n" + kA + "\\a\\\r\n" + kA +
         "\\a//b\r\n" + kA + "/x\r\n" + kA + "x\r\n" + kA + "\\a/../b\r\n" + kA + "\\\r\n" + kA + "\\ok2",
     true,
     {{"\\ok1", 0x98500190, 3}, {"\\ok2", 0x98500190, 3}}},
    {"paths that name a device are dropped, their neighbours kept",
     kA + "\\CON\r\n" + kA + "\\ok1\r\n" + kA + "\\bin\\nul.txt\r\n" + kA + "\\com1\\x\r\n" + kA +
         "\\Lpt9.tar.gz\r\n" + kA + "\\aux .log\r\n" + kA + "\\ok2",
     true,
     {{"\\ok1", 0x98500190, 3}, {"\\ok2", 0x98500190, 3}}},
};

// For each case the test checks the return value and the job count. For every job it also checks
// the path, digest word 0, the low size, a high size of 0 and the Pending state, so a freshly
// parsed job is always Pending here.
TEST(ParseJobList, ReadsListTexts) {
  for (const ParseCase& c : kCases) {
    std::vector<DownloadJob> jobs(1);  // replaced, not appended to
    EXPECT_EQ(ParseJobList(c.text, jobs), c.hadText) << c.name;
    ASSERT_EQ(jobs.size(), c.jobs.size()) << c.name;
    for (size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_EQ(jobs[i].relativePath, c.jobs[i].path) << c.name << ", job " << i;
      EXPECT_EQ(jobs[i].digest[0], c.jobs[i].digest0) << c.name << ", job " << i;
      EXPECT_EQ(jobs[i].sizeLow, c.jobs[i].sizeLow) << c.name << ", job " << i;
      EXPECT_EQ(jobs[i].sizeHigh, 0u) << c.name << ", job " << i;
      EXPECT_EQ(jobs[i].state, Pending) << c.name << ", job " << i;
    }
  }
}

// Round trip through FormatJobLine, using a size above 32 bits (0x123456789a) and a size of 0. Two
// jobs come back from the joined text, so each formatted line carries its own line end. size() is
// expected to rebuild the full 64-bit value from the two halves.
TEST(ParseJobList, ReadsBackWhatFormatJobLineWrites) {
  const Digest digest = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
  const uint64_t size = 0x123456789aULL;
  std::vector<DownloadJob> jobs;
  ASSERT_TRUE(ParseJobList(FormatJobLine(digest, size, kGbkName) + FormatJobLine(digest, 0, "\\b"), jobs));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(JobHasDigest(jobs[0], digest));
  EXPECT_EQ(jobs[0].size(), size);
  EXPECT_EQ(jobs[0].relativePath, kGbkName);
  EXPECT_EQ(jobs[1].size(), 0u);
}

// Flips the lowest and then the highest bit of each of the four words in turn. Every such change
// must break the match, so no word is left out of the comparison.
TEST(JobHasDigest, EveryWordCounts) {
  const Digest listed = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
  DownloadJob job;
  for (size_t i = 0; i < 4; ++i) job.digest[i] = listed[i];
  EXPECT_TRUE(JobHasDigest(job, listed));
  for (size_t word = 0; word < 4; ++word) {
    for (uint32_t bit : {0x00000001u, 0x80000000u}) {
      Digest other = listed;
      other[word] ^= bit;
      EXPECT_FALSE(JobHasDigest(job, other)) << "word " << word << ", bit " << bit;
    }
  }
}

// A slash inside a path, a name of three dots and ".." inside a longer name all pass. A ".." part
// or "\\a/../b" is dropped in kCases.
TEST(IsSafeRelativePath, AcceptsPlainNestedAndGbkPaths) {
  for (const std::string& path : std::vector<std::string>{"\\main.exe", "\\bin\\a.dll", "\\data/x.csv", "\\...", "\\a..b\\c", kGbkName}) {
    EXPECT_TRUE(IsSafeRelativePath(path)) << path;
  }
}

// Device names match in any letter case, with a trailing blank or dot, or with any extension. COM
// and LPT match only with a single digit from 1 to 9. A leading blank, a prefix, a longer stem,
// COM0, COM10, a double-byte suffix or the empty name is not a device.
TEST(NamesDevice, KnowsWindowsDeviceNamesInEveryForm) {
  for (const char* name : {"CON", "prn", "Aux", "nul", "COM1", "com9", "LPT1", "lpt9", "NUL.txt", "con.tar.gz",
                                  "CON ", "Con .txt", "PRN."}) {
    EXPECT_TRUE(NamesDevice(name)) << name;
  }
  for (const char* name : {"CONSOLE", "con1", "COM0", "COM10", "LPT", "LPT0", "nul_", "xCON", "a.CON", " CON",
                                  "COM\xa3\xb1", ""}) {
    EXPECT_FALSE(NamesDevice(name)) << name;
  }
}

}  // namespace

namespace {

// Lists that no publisher writes are refused whole, signed or not; the rest load as ParseJobList
// reads them.
TEST(ParseCheckedJobList, RefusesListsThePublisherWouldNotWrite) {
  using Paths = std::vector<std::string>;
  // Each case lists the paths written after kA, one per line, and a substring the refusal text
  // must contain. The "needs a folder" case shows that the case-folded comparison also covers
  // folder prefixes: "\\bin" as a file clashes with "\\BIN\\a.dll".
  const struct {
    const char* name;
    Paths paths;              // one line each, after the digest head kA
    const char* problemPart;  // "" when the list loads
  } cases[] = {
      {"plain, nested and GBK paths", {"\\main.exe", "\\bin\\a.dll", "\\data/x.csv", kGbkName}, ""},
      // 0x7C, "|" in ASCII, as the second byte of a double-byte character is no character.
      {"a GBK trail byte that is | in ASCII", {"\\\x81\x7c.txt"}, ""},
      {"a duplicate path", {"\\a.txt", "\\b.txt", "\\a.txt"}, "listed twice"},
      {"paths differing in letter case", {"\\Data\\a.txt", "\\data\\A.TXT"}, "listed twice"},
      // GBK's full-width, Greek and Cyrillic letters, which Windows folds too; their second
      // bytes are the small letters' plus 0x20 (0x30 for Cyrillic), and a trail byte that is an
      // ASCII capital is no letter of its own.
      {"full-width letters differing in case", {"\\\xa3\xc1.txt", "\\\xa3\xe1.txt"}, "listed twice"},
      {"Greek letters differing in case", {"\\\xa6\xb8", "\\\xa6\xd8"}, "listed twice"},
      {"Cyrillic letters differing in case", {"\\\xa7\xc1\\x", "\\\xa7\xf1\\x"}, "listed twice"},
      {"different letters of GBK", {"\\\xa3\xc1", "\\\xa3\xc2", "\\\xa6\xc1", "\\\xa7\xd1", "\\\x81\x41",
                                    "\\\x81\x61"}, ""},
      {"a file where a folder is needed", {"\\bin", "\\BIN\\a.dll"}, "needs a folder"},
      {"a device name", {"\\ok", "\\bin\\nul.txt"}, "device name"},
      {"a device name as a folder", {"\\com1\\x"}, "device name"},
      {"a name ending in a dot", {"\\a.txt."}, "dot or a blank"},
      {"a folder ending in a blank", {"\\bin \\a.dll"}, "dot or a blank"},
      {"a character Windows refuses", {"\\a|b.txt"}, "does not allow"},
      {"a stream name", {"\\a.txt:stream"}, "does not allow"},
      {"a control character", {"\\a\x01.txt"}, "control character"},
      {"a parent folder", {"\\ok", "\\..\\evil.exe"}, "names no file"},
      {"an empty part", {"\\a\\\\b"}, "names no file"},
      {"no leading backslash", {"x"}, "one backslash"},
      {"a line without a path", {"\\a", "", "\\b"}, "one backslash"},
  };
  // jobs starts with one element and problem with "stale". A load must therefore replace the
  // vector and clear problem when it succeeds. A refusal must leave jobs empty, so a refused list
  // is never half loaded.
  for (const auto& c : cases) {
    std::string text;
    for (const std::string& path : c.paths) text += kA + path + "\r\n";
    std::vector<DownloadJob> jobs(1);
    std::string problem = "stale";
    const bool loaded = ParseCheckedJobList(text, jobs, problem);
    // An empty problemPart marks a list that must load with one job per path.
    if (*c.problemPart == '\0') {
      EXPECT_TRUE(loaded) << c.name << ": " << problem;
      EXPECT_EQ(problem, "") << c.name;
      EXPECT_EQ(jobs.size(), c.paths.size()) << c.name;
    } else {
      EXPECT_FALSE(loaded) << c.name;
      EXPECT_TRUE(jobs.empty()) << c.name;
      EXPECT_NE(problem.find(c.problemPart), std::string::npos) << c.name << ": " << problem;
    }
  }
}

// NameProblem returns "" for an acceptable name. The bytes B1 7C pass as one GBK character but
// fail as UTF-8, where 0x7C is always the "|" byte. "a|" fails under GBK too, and a multi-byte
// UTF-8 name passes.
TEST(NameProblem, ReadsAsciiCharactersOnlyWhereTheEncodingHasThem) {
  // 0xB1 0x7C is one GBK character; in UTF-8 the 0x7C is "|" whatever comes before it.
  EXPECT_EQ(NameProblem("\xb1\x7c.txt", NameText::Gbk), "");
  EXPECT_NE(NameProblem("\xb1\x7c.txt", NameText::Utf8), "");
  EXPECT_NE(NameProblem("a\x7c.txt", NameText::Gbk), "");
  EXPECT_EQ(NameProblem(u8"表.txt", NameText::Utf8), "");
}

}  // namespace

namespace {

// Fixed bounds: 64 KiB for the description, kMaxJobListBytes for the file list, twice that for the
// release text and 64 bytes for the signature. Only ProductFile takes the listed size, including 5
// GiB, so the bound is a 64-bit value and is not capped at 4 GiB.
TEST(FetchByteLimit, EachFileOfAReleaseHasItsBound) {
  const struct {
    FetchedFile file;
    uint64_t listedSize;
    uint64_t limit;
  } cases[] = {
      {FetchedFile::ReleaseDescription, 0, 64 * 1024},
      {FetchedFile::FileList, 0, kMaxJobListBytes},
      {FetchedFile::ReleaseText, 0, 2 * kMaxJobListBytes},
      {FetchedFile::ReleaseSignature, 0, 64},
      {FetchedFile::ProductFile, 12345, 12345},
      {FetchedFile::ProductFile, 5ull << 30, 5ull << 30},
      // The listed size bounds nothing else.
      {FetchedFile::ReleaseSignature, 1u << 20, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FetchByteLimit(c.file, c.listedSize), c.limit) << static_cast<int>(c.file) << " " << c.listedSize;
  }
}

}  // namespace
