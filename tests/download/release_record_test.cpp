/*
 * Checks that release records go from object to text and back, and that the release public key
 * list is read correctly. It also checks how a record is compared with the download jobs.
 * SampleRecord and kSampleText hold the same record, so formatting one must give the other, and
 * parsing the text and formatting it again must give it back unchanged. Every refused text must
 * leave the target record exactly as it was. The CompareRelease table changes one input at a time
 * against the sample.
 */
#include "release/release_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/release_rules.h"

namespace {

// Sixty-four lower-case hex characters, used as the digest of both sample files; Sha256FromHex
// reads them into bytes, and the upper-case form is refused below.
const char kAbcHex[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// 乗 is 81 5C in GBK: its trail byte is a backslash.
const char kGbkPath[] = "\\data\\\x81\x5c.txt";

// The second file is 5000000000 bytes, above 4 GiB, so its size must survive in 64 bits; its GBK
// path must be kept byte for byte although a trail byte equals a backslash.
ReleaseRecord SampleRecord() {
  ReleaseRecord record;
  record.folder = "r1";
  record.version = "1.0.0 \xb2\xe2\xca\xd4";  // "1.0.0 测试" in GBK
  record.serial = 1765600000;
  ReleaseFile first;
  Sha256FromHex(kAbcHex, first.sha256);
  first.size = 3;
  first.relativePath = "\\main.exe";
  ReleaseFile second = first;
  second.size = 5000000000ULL;
  second.relativePath = kGbkPath;
  record.files = {first, second};
  return record;
}

// Every line ends in CR LF and fields are split by tabs: Folder, Version and Serial in that order,
// then one line per file as digest, decimal size and path starting with a backslash.
const std::string kSampleText = std::string("Folder\tr1\r\nVersion\t1.0.0 \xb2\xe2\xca\xd4\r\nSerial\t1765600000\r\n") +
                                kAbcHex + "\t3\t\\main.exe\r\n" + kAbcHex + "\t5000000000\t" + kGbkPath + "\r\n";

TEST(ReleaseRecord, FormatsAndReadsBack) {
  EXPECT_EQ(FormatReleaseRecord(SampleRecord()), kSampleText);
  ReleaseRecord read;
  // A parsed record formatted again must give the same bytes, so no field is normalised on the
  // way.
  ASSERT_TRUE(ParseReleaseRecord(kSampleText, read));
  EXPECT_EQ(FormatReleaseRecord(read), kSampleText);
  EXPECT_EQ(read.serial, 1765600000u);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[1].size, 5000000000ULL);
  EXPECT_EQ(read.files[1].relativePath, kGbkPath);

  ReleaseRecord largest;
  // The largest serial, 18446744073709551615, is accepted, and one more is refused below; a record
  // with no file lines parses with an empty file list.
  ASSERT_TRUE(ParseReleaseRecord("Folder\tr\r\nVersion\tv\r\nSerial\t18446744073709551615\r\n", largest));
  EXPECT_EQ(largest.serial, UINT64_MAX);
  EXPECT_TRUE(largest.files.empty());
}

// Each text differs from a good one in one way; the publisher never writes any of them.
TEST(ReleaseRecord, RefusesEveryOtherText) {
  // Building blocks for the bad texts: one good file line and one good heading block.
  const std::string line = std::string(kAbcHex) + "\t3\t\\main.exe\r\n";
  const std::string heading = "Folder\tr1\r\nVersion\t1\r\nSerial\t7\r\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no serial", "Folder\tr1\r\nVersion\t1\r\n"},
      {"headings out of order", "Version\t1\r\nFolder\tr1\r\nSerial\t7\r\n"},
      {"lower-case heading", "folder\tr1\r\nVersion\t1\r\nSerial\t7\r\n"},
      {"last line without CR LF", heading + kAbcHex + "\t3\t\\main.exe"},
      {"bare LF", "Folder\tr1\nVersion\t1\r\nSerial\t7\r\n"},
      {"blank line", heading + "\r\n" + line},
      {"serial with a sign", "Folder\tr1\r\nVersion\t1\r\nSerial\t+7\r\n"},
      {"serial with a leading zero", "Folder\tr1\r\nVersion\t1\r\nSerial\t07\r\n"},
      {"serial past 64 bits", "Folder\tr1\r\nVersion\t1\r\nSerial\t18446744073709551616\r\n"},
      {"empty serial", "Folder\tr1\r\nVersion\t1\r\nSerial\t\r\n"},
      {"short digest", heading + std::string(kAbcHex).substr(2) + "\t3\t\\main.exe\r\n"},
      {"upper-case digest", heading + "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t3\t\\a\r\n"},
      {"size in hex", heading + kAbcHex + "\t0x3\t\\main.exe\r\n"},
      {"blank before the size", heading + kAbcHex + "\t 3\t\\main.exe\r\n"},
      {"no path", heading + kAbcHex + "\t3\r\n"},
      {"path without backslash", heading + kAbcHex + "\t3\tmain.exe\r\n"},
      {"path leaving the folder", heading + kAbcHex + "\t3\t\\..\\evil.exe\r\n"},
      {"path with a drive", heading + kAbcHex + "\t3\t\\c:\\evil.exe\r\n"},
      {"tab in the path", heading + kAbcHex + "\t3\t\\a\tb\r\n"},
      {"NUL in a line", heading + kAbcHex + "\t3\t\\a" + std::string(1, '\0') + "b\r\n"},
  };
  // Each case starts from SampleRecord so the check after it shows that a refused text leaves the
  // record as it was, rather than half filled.
  for (const auto& c : cases) {
    ReleaseRecord record = SampleRecord();
    EXPECT_FALSE(ParseReleaseRecord(c.text, record)) << c.what;
    EXPECT_EQ(FormatReleaseRecord(record), kSampleText) << c.what << ": the record changed";
  }
}

// A key is 128 hex characters, 64 bytes, and either case of hex is taken: 'F' pairs give 0xff.
// Keys are separated by a comma and a space. Parsing replaces the vector, since it holds 2 and not
// 3 after the second call.
TEST(ReleasePublicKeys, ReadsOneOrSeveralKeys) {
  const std::string first(128, 'a');
  const std::string second = std::string(64, '0') + std::string(64, 'F');
  std::vector<ReleasePublicKey> keys;
  ASSERT_TRUE(ParseReleasePublicKeys(first, keys));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0][0], 0xaa);
  ASSERT_TRUE(ParseReleasePublicKeys(first + ", " + second, keys));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1][31], 0x00);
  EXPECT_EQ(keys[1][32], 0xff);
  // Refused: empty text, a leading or trailing comma, 126 or 130 characters, a non-hex character,
  // and a space with no comma.
  for (const std::string& bad : {std::string(), first + ",", "," + first, std::string(126, 'a'), std::string(130, 'a'),
                                 std::string(127, 'a') + "g", first + " " + second}) {
    keys.clear();
    EXPECT_FALSE(ParseReleasePublicKeys(bad, keys)) << '"' << bad << '"';
  }
}

// The size is split into two 32-bit words; 5000000000 gives high 1 and low 705032704.
DownloadJob Job(const std::string& path, uint64_t size) {
  DownloadJob job;
  job.relativePath = path;
  job.sizeLow = static_cast<uint32_t>(size);
  job.sizeHigh = static_cast<uint32_t>(size >> 32);
  return job;
}

// Folder and version must match exactly, case included. Files must match in order, with exact
// paths and full 64-bit sizes. The installed serial counts only when hasInstalled is set, and one
// above the record's gives Downgrade.
TEST(CompareRelease, EveryRuleAsATable) {
  const ReleaseRecord release = SampleRecord();
  const DownloadJob main = Job("\\main.exe", 3);
  const DownloadJob gbk = Job(kGbkPath, 5000000000ULL);
  // With the high word dropped, this job's size differs from the record's only above 4 GiB.
  const DownloadJob gbkLowWordOnly = Job(kGbkPath, 5000000000ULL & 0xffffffffu);
  const DownloadJob mainUpperCase = Job("\\MAIN.exe", 3);
  const DownloadJob extra = Job("\\extra.dll", 1);
  const std::string folder = release.folder;
  const std::string version = release.version;
  const uint64_t serial = release.serial;
  const struct {
    const char* what;
    std::string folder;
    std::string version;
    std::vector<const DownloadJob*> jobs;
    bool hasInstalled;
    uint64_t installed;
    ReleaseVerdict expected;
  } cases[] = {
      {"fresh folder", folder, version, {&main, &gbk}, false, 0, ReleaseVerdict::Accepted},
      // Nothing recorded: a serial left in the argument counts for nothing.
      {"nothing installed, a higher serial passed along", folder, version, {&main, &gbk}, false, serial + 1,
       ReleaseVerdict::Accepted},
      {"same release again", folder, version, {&main, &gbk}, true, serial, ReleaseVerdict::Accepted},
      {"newer release", folder, version, {&main, &gbk}, true, serial - 1, ReleaseVerdict::Accepted},
      {"older release over a newer one", folder, version, {&main, &gbk}, true, serial + 1, ReleaseVerdict::Downgrade},
      {"other folder", "r2", version, {&main, &gbk}, false, 0, ReleaseVerdict::FolderDiffers},
      {"folder in another case", "R1", version, {&main, &gbk}, false, 0, ReleaseVerdict::FolderDiffers},
      {"other version", folder, "1.0.1", {&main, &gbk}, false, 0, ReleaseVerdict::VersionDiffers},
      {"files in another order", folder, version, {&gbk, &main}, false, 0, ReleaseVerdict::FileListDiffers},
      {"a file more in md5.txt", folder, version, {&main, &gbk, &extra}, false, 0, ReleaseVerdict::FileListDiffers},
      {"a file less in md5.txt", folder, version, {&main}, false, 0, ReleaseVerdict::FileListDiffers},
      {"size differs above 4 GiB", folder, version, {&main, &gbkLowWordOnly}, false, 0,
       ReleaseVerdict::FileListDiffers},
      {"path in another case", folder, version, {&mainUpperCase, &gbk}, false, 0, ReleaseVerdict::FileListDiffers},
  };
  for (const auto& c : cases) {
    // Verdicts are compared by name so that a failure prints readable names.
    EXPECT_EQ(ReleaseVerdictName(CompareRelease(release, c.folder, c.version, c.jobs, c.hasInstalled, c.installed)),
              std::string(ReleaseVerdictName(c.expected)))
        << c.what;
  }
}

}  // namespace
