#include "release/release_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/release_rules.h"

namespace {

const char kAbcHex[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// 乗 is 81 5C in GBK: its trail byte is a backslash.
const char kGbkPath[] = "\\data\\\x81\x5c.txt";

ReleaseRecord SampleRecord() {
  ReleaseRecord record;
  record.product = "4001";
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

const std::string kSampleText = std::string("Product\t4001\r\nFolder\tr1\r\nVersion\t1.0.0 \xb2\xe2\xca\xd4\r\nSerial\t1765600000\r\n") +
                                kAbcHex + "\t3\t\\main.exe\r\n" + kAbcHex + "\t5000000000\t" + kGbkPath + "\r\n";

TEST(ReleaseRecord, FormatsAndReadsBack) {
  EXPECT_EQ(FormatReleaseRecord(SampleRecord()), kSampleText);
  ReleaseRecord read;
  ASSERT_TRUE(ParseReleaseRecord(kSampleText, read));
  EXPECT_EQ(FormatReleaseRecord(read), kSampleText);
  EXPECT_EQ(read.serial, 1765600000u);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[1].size, 5000000000ULL);
  EXPECT_EQ(read.files[1].relativePath, kGbkPath);

  // A release with patches names patches.txt on a last line of its own.
  ReleaseRecord patched = SampleRecord();
  patched.hasPatchList = true;
  patched.patchListSha256 = patched.files[0].sha256;
  patched.patchListSize = 163;
  const std::string patchedText = kSampleText + "Patches\t" + kAbcHex + "\t163\r\n";
  EXPECT_EQ(FormatReleaseRecord(patched), patchedText);
  ReleaseRecord readPatched;
  ASSERT_TRUE(ParseReleaseRecord(patchedText, readPatched));
  EXPECT_EQ(FormatReleaseRecord(readPatched), patchedText);
  EXPECT_FALSE(read.hasPatchList);

  ReleaseRecord largest;
  ASSERT_TRUE(ParseReleaseRecord("Product\tp\r\nFolder\tr\r\nVersion\tv\r\nSerial\t18446744073709551615\r\n", largest));
  EXPECT_EQ(largest.serial, UINT64_MAX);
  EXPECT_TRUE(largest.files.empty());
}

// Each text differs from a good one in one way; the publisher never writes any of them.
TEST(ReleaseRecord, RefusesEveryOtherText) {
  const std::string line = std::string(kAbcHex) + "\t3\t\\main.exe\r\n";
  const std::string product = "Product\t4001\r\n";
  const std::string heading = product + "Folder\tr1\r\nVersion\t1\r\nSerial\t7\r\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no product line", "Folder\tr1\r\nVersion\t1\r\nSerial\t7\r\n"},
      {"an empty product", "Product\t\r\nFolder\tr1\r\nVersion\t1\r\nSerial\t7\r\n"},
      {"the product line after the folder", "Folder\tr1\r\nProduct\t4001\r\nVersion\t1\r\nSerial\t7\r\n"},
      {"a path listed twice in another case", heading + line + kAbcHex + "\t3\t\\MAIN.EXE\r\n"},
      {"a device name", heading + kAbcHex + "\t3\t\\aux.dll\r\n"},
      {"a name ending in a dot", heading + kAbcHex + "\t3\t\\main.exe.\r\n"},
      {"no serial", product + "Folder\tr1\r\nVersion\t1\r\n"},
      {"headings out of order", product + "Version\t1\r\nFolder\tr1\r\nSerial\t7\r\n"},
      {"lower-case heading", product + "folder\tr1\r\nVersion\t1\r\nSerial\t7\r\n"},
      {"last line without CR LF", heading + kAbcHex + "\t3\t\\main.exe"},
      {"bare LF", product + "Folder\tr1\nVersion\t1\r\nSerial\t7\r\n"},
      {"blank line", heading + "\r\n" + line},
      {"serial with a sign", product + "Folder\tr1\r\nVersion\t1\r\nSerial\t+7\r\n"},
      {"serial with a leading zero", product + "Folder\tr1\r\nVersion\t1\r\nSerial\t07\r\n"},
      {"serial past 64 bits", product + "Folder\tr1\r\nVersion\t1\r\nSerial\t18446744073709551616\r\n"},
      {"empty serial", product + "Folder\tr1\r\nVersion\t1\r\nSerial\t\r\n"},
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
      {"patches before a file line", heading + "Patches\t" + kAbcHex + "\t3\r\n" + line},
      {"patches without a size", heading + line + "Patches\t" + kAbcHex + "\r\n"},
      {"patches with an upper-case digest", heading + line + "Patches\tBA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t3\r\n"},
      {"two patches lines", heading + line + "Patches\t" + kAbcHex + "\t3\r\nPatches\t" + kAbcHex + "\t3\r\n"},
  };
  for (const auto& c : cases) {
    ReleaseRecord record = SampleRecord();
    EXPECT_FALSE(ParseReleaseRecord(c.text, record)) << c.what;
    EXPECT_EQ(FormatReleaseRecord(record), kSampleText) << c.what << ": the record changed";
  }
}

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
  for (const std::string& bad : {std::string(), first + ",", "," + first, std::string(126, 'a'), std::string(130, 'a'),
                                 std::string(127, 'a') + "g", first + " " + second}) {
    keys.clear();
    EXPECT_FALSE(ParseReleasePublicKeys(bad, keys)) << '"' << bad << '"';
  }
}

DownloadJob Job(const std::string& path, uint64_t size) {
  DownloadJob job;
  job.relativePath = path;
  job.sizeLow = static_cast<uint32_t>(size);
  job.sizeHigh = static_cast<uint32_t>(size >> 32);
  return job;
}

TEST(CompareRelease, EveryRuleAsATable) {
  const ReleaseRecord release = SampleRecord();
  const DownloadJob main = Job("\\main.exe", 3);
  const DownloadJob gbk = Job(kGbkPath, 5000000000ULL);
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
    uint64_t floor;
    ReleaseVerdict expected;
    std::string product = "4001";
  } cases[] = {
      {"no floor", folder, version, {&main, &gbk}, 0, ReleaseVerdict::Accepted},
      {"same release again", folder, version, {&main, &gbk}, serial, ReleaseVerdict::Accepted},
      {"newer release", folder, version, {&main, &gbk}, serial - 1, ReleaseVerdict::Accepted},
      {"older release than the floor", folder, version, {&main, &gbk}, serial + 1, ReleaseVerdict::Downgrade},
      {"signed for another product", folder, version, {&main, &gbk}, 0, ReleaseVerdict::ProductDiffers, "4002"},
      {"signed for a product the installer has no id for", folder, version, {&main, &gbk}, 0,
       ReleaseVerdict::ProductDiffers, ""},
      {"other folder", "r2", version, {&main, &gbk}, 0, ReleaseVerdict::FolderDiffers},
      {"folder in another case", "R1", version, {&main, &gbk}, 0, ReleaseVerdict::FolderDiffers},
      {"other version", folder, "1.0.1", {&main, &gbk}, 0, ReleaseVerdict::VersionDiffers},
      {"files in another order", folder, version, {&gbk, &main}, 0, ReleaseVerdict::FileListDiffers},
      {"a file more in md5.txt", folder, version, {&main, &gbk, &extra}, 0, ReleaseVerdict::FileListDiffers},
      {"a file less in md5.txt", folder, version, {&main}, 0, ReleaseVerdict::FileListDiffers},
      {"size differs above 4 GiB", folder, version, {&main, &gbkLowWordOnly}, 0,
       ReleaseVerdict::FileListDiffers},
      {"path in another case", folder, version, {&mainUpperCase, &gbk}, 0, ReleaseVerdict::FileListDiffers},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReleaseVerdictName(CompareRelease(release, c.product, c.folder, c.version, c.jobs, c.floor)),
              std::string(ReleaseVerdictName(c.expected)))
        << c.what;
  }
}

TEST(ReleaseSerialFloor, TheHighestOfBuildRegistryAndInstallation) {
  const struct {
    const char* what;
    uint64_t build;
    std::string registry;
    std::string installed;
    uint64_t floor;
  } cases[] = {
      {"nothing at all", 0, "", "", 0},
      {"the build's minimum alone: a fresh machine", 500, "", "", 500},
      {"the registry above the build", 500, "700", "", 700},
      {"version.ini above both", 500, "700", "900", 900},
      {"a deleted version.ini leaves the registry's floor", 0, "700", "", 700},
      {"the build above both records", 1000, "700", "900", 1000},
      {"a damaged record counts as missing", 500, "7x0", "", 500},
      {"a record with a sign", 500, "+900", "", 500},
      {"a record with a leading zero", 500, "0900", "", 500},
      {"a record past 64 bits", 500, "18446744073709551616", "", 500},
      {"a damaged version.ini beside a good record", 0, "700", "junk", 700},
      {"the largest serial", 0, "18446744073709551615", "", UINT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReleaseSerialFloor(c.build, c.registry, c.installed), c.floor) << c.what;
  }
}

}  // namespace
