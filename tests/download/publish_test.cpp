// The release publisher: what it writes is read back by the installer's own list parser (and,
// on Windows, by LoadJobList and FileMatchesDigest through ANSI paths), names included.
#include "release_publisher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "text/gbk_text.h"
#include "release/job_list_format.h"
#include "digest/md5.h"
#include "gzip_copy.h"
#include "patch/patch_list_format.h"
#include "patch/vcdiff_memory.h"
#include "patch_maker.h"
#include "publish_rules.h"
#include "release/release_record.h"
#include "release/release_rules.h"
#include "release_signing.h"

#ifdef _WIN32
#include <windows.h>

#include "release/file_digest.h"
#include "download/install_context.h"
#include "download/manifests.h"
#else
#include <iconv.h>
#include <libdeflate.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Part of each TempTree folder name, so that test processes running side by side never share a
// folder.
int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

// Turns GBK bytes into a wide path with MultiByteToWideChar. The buffer holds one wide unit per
// input byte, which is enough. The string is then cut to the count the call returns, so a failed
// call gives an empty path.
fs::path FromGbk(const std::string& gbk) {
  std::wstring wide(gbk.size(), L'\0');
  wide.resize(static_cast<size_t>(
      ::MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), &wide[0], static_cast<int>(wide.size()))));
  return fs::path(wide);
}
#else
int ProcessId() { return static_cast<int>(::getpid()); }

// Turns GBK bytes into a UTF-8 path with iconv. A two-byte GBK character becomes at most three
// UTF-8 bytes and an ASCII byte stays one, so twice the input size plus 4 leaves room.
fs::path FromGbk(const std::string& gbk) {
  iconv_t converter = ::iconv_open("UTF-8", "GBK");
  std::string in = gbk;
  std::string out(gbk.size() * 2 + 4, '\0');
  char* inPointer = &in[0];
  char* outPointer = &out[0];
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  ::iconv_close(converter);
  // outLeft is the unused tail of the buffer, so this keeps only the converted bytes.
  out.resize(out.size() - outLeft);
  return fs::path(out);
}
#endif

// Owns a scratch folder under the temporary directory and removes it on destruction, ignoring
// errors. Copying is deleted so that exactly one owner removes the folder.
class TempTree {
 public:
  TempTree() {
    // The static serial keeps every TempTree in one process distinct. The first remove_all clears
    // anything an earlier process with the same id left behind.
    static int serial = 0;
    root_ = fs::temp_directory_path() /
            ("publish_test_" + std::to_string(ProcessId()) + "_" + std::to_string(++serial));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Creates missing parent folders. Binary mode writes \r\n and NUL bytes exactly as given.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The list path "\a\b" as a path below a folder, each part turned back from GBK.
fs::path ProductPathOf(const std::string& listPath) {
  // The leading backslash is dropped and the rest is split into GBK parts. A 0x5C trail byte, as
  // in 乗, must stay inside its part, or the kProduct lookups below would not find the file.
  fs::path relative;
  const std::vector<std::string> parts = SplitGbkPath(listPath.substr(1));
  for (const std::string& part : parts) relative /= FromGbk(part);
  return relative;
}

// Where the release keeps a listed file: GBK bytes on Linux, the original name on Windows.
fs::path ServedPathOf(const fs::path& releaseFolder, const std::string& listPath) {
#ifdef _WIN32
  // On Windows the release holds the files under their converted names.
  return releaseFolder / ProductPathOf(listPath);
#else
  // On Linux the list path keeps its GBK bytes; only the separators change and the leading slash
  // is dropped.
  return releaseFolder / BackslashesToSlashes(listPath).substr(1);
#endif
}

// The product used by several tests: a subfolder, a name with a 0x5C trail byte, and one empty
// file, which is what produces the single warning expected below.
const std::map<fs::path, std::string> kProduct = {
    {fs::u8path(u8"main.exe"), std::string("MZ\x90\0\x03\0\0\0", 8) + "stand-in program"},
    {fs::u8path(u8"capital.ini"), "[Soft]\r\nFullName=Brenlo\r\n"},
    {fs::u8path(u8"data/乗数表.csv"), "factor,value\r\n"},  // 乗's GBK trail byte is 0x5C
    {fs::u8path(u8"说明.txt"), "readme"},
    {fs::u8path(u8"empty.txt"), ""},
};

TEST(Publish, WritesAReleaseThatReadsBackToItsFilesAndDigests) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  const fs::path release = tree.root() / "release";
  for (const auto& [path, content] : kProduct) WriteFile(product / path, content);

  // The fields are product folder, release folder, release folder name and version; no signing is
  // asked for.
  const PublishOutcome outcome = PublishRelease({product, release, "r1", "1.2.3"});
  ASSERT_TRUE(outcome.published) << outcome.error;
  EXPECT_EQ(outcome.fileCount, kProduct.size());
  // empty.txt is the only zero-byte file in kProduct, so it is the one file a warning must name.
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_NE(outcome.warnings[0].find("empty.txt"), std::string::npos) << outcome.warnings[0];
  EXPECT_EQ(ReadFile(release / "update.ini"), "[Version]\r\nFolder=r1\r\nVersion=1.2.3\r\n");

  const std::string listText = ReadFile(release / "r1" / "md5.txt");
  std::vector<DownloadJob> jobs;
  // Parsed with the installer's own list parser, not the publisher's.
  ASSERT_TRUE(ParseJobList(listText, jobs));
  ASSERT_EQ(jobs.size(), kProduct.size()) << listText;
  std::map<fs::path, std::string> listed;
  for (const DownloadJob& job : jobs) {
    const fs::path path = ProductPathOf(job.relativePath);
    // Each listed path must convert back to exactly one product file.
    ASSERT_EQ(kProduct.count(path), 1u) << path.u8string();
    const std::string& content = kProduct.at(path);
    EXPECT_TRUE(JobHasDigest(job, DigestOfBuffer(content.data(), static_cast<uint32_t>(content.size()))))
        << path.u8string();
    EXPECT_EQ(job.size(), content.size()) << path.u8string();
    EXPECT_EQ(ReadFile(ServedPathOf(release / "r1", job.relativePath)), content) << path.u8string();
    listed[path] = content;
  }
  // Every product file must be listed; together with the size check on the job count, none can be
  // listed twice.
  EXPECT_EQ(listed, kProduct);
  // A name starting with a dot in the release folder counts as something left behind by the
  // publisher.
  for (const fs::directory_entry& entry : fs::directory_iterator(release)) {
    EXPECT_NE(entry.path().filename().u8string().front(), '.') << "left behind: " << entry.path().u8string();
  }

#ifdef _WIN32
  // The installer's own road: ANSI (GBK) paths from the list open the published files.
  InstallContext context;
  const std::string releaseFolder = (release / "r1").string();
  // relativePath starts with a backslash, so appending it to the folder gives a full ANSI path.
  EXPECT_TRUE(LoadJobList(releaseFolder + "\\md5.txt", context.jobs, context.lock));
  ASSERT_EQ(context.jobs.size(), kProduct.size());
  for (const DownloadJob* job : context.jobs) {
    EXPECT_TRUE(FileMatchesDigest(releaseFolder + job->relativePath, *job)) << ProductPathOf(job->relativePath).u8string();
  }
  // The jobs are cleared under the context's lock, the same way EndPhase frees them.
  std::lock_guard<CriticalSection> guard(context.lock);
  context.ClearJobs();
#endif

  // A second release moves update.ini on and leaves the first one as it was.
  ASSERT_TRUE(PublishRelease({product, release, "r2", "1.2.4"}).published);
  EXPECT_EQ(ReadFile(release / "update.ini"), "[Version]\r\nFolder=r2\r\nVersion=1.2.4\r\n");
  EXPECT_EQ(ReadFile(release / "r1" / "md5.txt"), listText);
}

// makeProduct builds the product folder for one case, and errorPart is a piece of text the error
// message must contain.
struct RefusalCase {
  const char* name;
  std::function<void(const fs::path& product)> makeProduct;
  std::string folder;
  std::string version;
  const char* errorPart;
};

// Every file gets the content "x"; only the names matter in the refusal cases.
void WriteNamed(const fs::path& product, const fs::path& relative) { WriteFile(product / relative, "x"); }

TEST(Publish, RefusesBadInputAndWritesNothing) {
  // named always adds main.exe as well, so the product is never empty and only the odd name can
  // cause the refusal.
  const auto plain = [](const fs::path& product) { WriteNamed(product, "main.exe"); };
  const auto named = [](const char* u8name) {
    return [u8name](const fs::path& p) {
      WriteNamed(p, "main.exe");
      WriteNamed(p, fs::u8path(u8name));
    };
  };
  const std::string longName(100, 'n');
  // 134 characters, 262 bytes in GBK.
  std::string longGbkName;
  // "\dir\" plus 64 characters, a backslash, then 64 more: 1+3+1+64+1+64 = 134 characters, and
  // 1+3+1+128+1+128 = 262 bytes, since each 表 takes two GBK bytes.
  for (int i = 0; i < 64; ++i) longGbkName += u8"表";
  // Each case must be refused with errorPart in the error. In the long-path case, "\" + 100 + "\"
  // + 100 + "\" + 54 + ".txt" comes to 261 bytes, past the 259 allowed.
  std::vector<RefusalCase> cases = {
      {"missing product folder", [](const fs::path&) {}, "r1", "1", "product folder not found"},
      {"empty product folder", [](const fs::path& p) { fs::create_directories(p / "sub"); }, "r1", "1", "holds no file"},
      {"folder name with a path", plain, "../r1", "1", "--folder"},
      {"folder name with a blank", plain, "r 1", "1", "--folder"},
      {"empty folder name", plain, "", "1", "--folder"},
      {"empty version", plain, "r1", "", "--version is empty"},
      {"version with a line break", plain, "r1", "1\r\nFolder=evil", "--version holds a line break"},
      {"version with a bare LF", plain, "r1", "1\nx", "--version holds a line break"},
      {"version with a NUL", plain, "r1", std::string("1\0x", 3), "--version holds a line break or NUL"},
      {"version with a blank at its end", plain, "r1", "1.0 ", "--version has blanks"},
      {"version with a tab at its start", plain, "r1", "\t1.0", "--version has blanks"},
      {"version in quotation marks", plain, "r1", "\"1.0\"", "--version is enclosed"},
      {"version in single quotes", plain, "r1", "'1.0'", "--version is enclosed"},
      {"version outside GBK", plain, "r1", u8"1.0-\U0001F600", "--version holds a character that GBK cannot hold"},
      {"version that is not UTF-8", plain, "r1", "1.0\xff", "--version holds a character that GBK cannot hold"},
      {"version too long for update.ini", plain, "r1", std::string(260, 'v'), "--version has 260 bytes"},
      {"a name outside GBK", named(u8"chart-\U0001F600.txt"), "r1", "1", "cannot be written in GBK"},
      // A tag character has no GBK form, and a converter may drop it silently: "a.txt" then.
      {"a name GBK would change", named(u8"a\U000E0041.txt"), "r1", "1", "cannot be written in GBK"},
      {"a path over 259 characters",
       [&](const fs::path& p) { WriteNamed(p, fs::path(longName) / longName / (std::string(54, 'f') + ".txt")); }, "r1",
       "1", "261 bytes"},
      {"a GBK path over 259 bytes but not 260 characters",
       [&](const fs::path& p) { WriteNamed(p, fs::path("dir") / fs::u8path(longGbkName) / fs::u8path(longGbkName)); },
       "r1", "1", "262 bytes"},
  };
#ifndef _WIN32
  // Names that Linux allows and Windows does not (a device name opens the device there).
  cases.push_back({"a device name", named("CON"), "r1", "1", "device name"});
  // An extension does not save a device name, and neither does using it as a folder name or
  // writing it in another letter case.
  cases.push_back({"a device name with an extension", named("bin/nul.txt"), "r1", "1", "device name"});
  cases.push_back({"a device name as a folder", named("com1/a.dll"), "r1", "1", "device name"});
  cases.push_back({"a device name in another case", named("Lpt9.log"), "r1", "1", "device name"});
  // The literal is split as "a\x01" "b" because a hex escape would otherwise swallow the b as
  // another hex digit.
  for (const char* bad : {"a<b", "a>b", "a:b", "a\"b", "a|b", "a?b", "a*b", "a\x01" "b", "a\x1f" "b", "a\tb.txt"}) {
    cases.push_back({bad, named(bad), "r1", "1", "which Windows does not allow"});
  }
  // A byte that cannot start UTF-8 is refused with the same message as a name GBK cannot hold.
  cases.push_back({"a name that is not UTF-8", [](const fs::path& p) { WriteNamed(p, "\xff.txt"); }, "r1", "1",
                   "cannot be written in GBK"});
  // On Linux a backslash is an ordinary name character, but the list and Windows treat it as a
  // separator.
  cases.push_back({"a name with a backslash", [](const fs::path& p) { WriteNamed(p, "a\\b.txt"); }, "r1", "1",
                   "separator"});
  cases.push_back({"a name with a blank at its end", named("a.txt "), "r1", "1", "ends in a dot or a blank"});
  cases.push_back({"a name with a dot at its end", named("a.txt."), "r1", "1", "ends in a dot or a blank"});
  cases.push_back({"a folder with a blank at its end", named("bin /a.dll"), "r1", "1", "ends in a dot or a blank"});
  // Together with named's main.exe, this puts two names into the product that differ only in case.
  cases.push_back({"two files differing in letter case", named("MAIN.EXE"), "r1", "1", "only in letter case"});
  cases.push_back({"a folder and a folder differing in case",
                   [](const fs::path& p) {
                     WriteNamed(p, "Data/a.txt");
                     WriteNamed(p, "data/b.txt");
                   },
                   "r1", "1", "only in letter case"});
  // Capital and small alpha: letter case is compared beyond ASCII as well.
  cases.push_back({"Greek letters differing in case", [](const fs::path& p) {
                     WriteNamed(p, fs::u8path(u8"Α.txt"));
                     WriteNamed(p, fs::u8path(u8"α.txt"));
                   }, "r1", "1", "only in letter case"});
#endif
  // Each case gets its own TempTree, so no case sees another's files.
  for (const RefusalCase& c : cases) {
    TempTree tree;
    const fs::path product = tree.root() / "product";
    const fs::path release = tree.root() / "release";
    c.makeProduct(product);
    const PublishOutcome outcome = PublishRelease({product, release, c.folder, c.version});
    EXPECT_FALSE(outcome.published) << c.name;
    EXPECT_NE(outcome.error.find(c.errorPart), std::string::npos) << c.name << ": " << outcome.error;
    // A release folder that is absent and one that is empty both count as nothing written.
    EXPECT_TRUE(!fs::exists(release) || fs::is_empty(release)) << c.name;
  }
}

TEST(Publish, WritesTheVersionAsGbk) {
  // 129 characters of two bytes and one of one: 259 bytes in GBK, 388 in UTF-8.
  std::string wideVersion;
  std::string gbkWideVersion;
  for (int i = 0; i < 129; ++i) {
    wideVersion += u8"表";
    gbkWideVersion += "\xb1\xed";
  }
  // gbkVersion is the exact byte string update.ini must hold after the Version= key.
  const struct {
    const char* name;
    std::string version;
    std::string gbkVersion;
  } cases[] = {
      {"Chinese", u8"2.0 正式版（乗）", "2.0 \xd5\xfd\xca\xbd\xb0\xe6\xa3\xa8\x81\x5c\xa3\xa9"},
      {"259 bytes", std::string(259, 'v'), std::string(259, 'v')},
      // Readers take off a pair of quotation marks only; one alone stays part of the version.
      {"one unmatched quotation mark", "\"1.0", "\"1.0"},
      {"quotation marks of two kinds", "\"1.0'", "\"1.0'"},
      {"259 bytes in GBK, more in UTF-8", wideVersion + "v", gbkWideVersion + "v"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const fs::path product = tree.root() / "product";
    const fs::path release = tree.root() / "release";
    WriteFile(product / "main.exe", "x");
    const PublishOutcome outcome = PublishRelease({product, release, "r1", c.version});
    ASSERT_TRUE(outcome.published) << c.name << ": " << outcome.error;
    EXPECT_EQ(ReadFile(release / "update.ini"), "[Version]\r\nFolder=r1\r\nVersion=" + c.gbkVersion + "\r\n") << c.name;
#ifdef _WIN32
    // On Windows the installer's own reader must give back the same GBK bytes.
    EXPECT_EQ(ReadManifestVersion(release.string()), c.gbkVersion) << c.name;
#endif
  }
}

// Publishing into an existing folder name is refused. The old files and update.ini keep release
// 1's content, even though the product changed in between.
TEST(Publish, NeverChangesAPublishedRelease) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  const fs::path release = tree.root() / "release";
  WriteFile(product / "main.exe", "first");
  ASSERT_TRUE(PublishRelease({product, release, "r1", "1"}).published);
  WriteFile(product / "main.exe", "second");
  const PublishOutcome again = PublishRelease({product, release, "r1", "2"});
  EXPECT_FALSE(again.published);
  EXPECT_NE(again.error.find("exists already"), std::string::npos) << again.error;
  EXPECT_EQ(ReadFile(release / "r1" / "main.exe"), "first");
  EXPECT_EQ(ReadFile(release / "update.ini"), "[Version]\r\nFolder=r1\r\nVersion=1\r\n");
}

// The signature itself is checked by the installer's verifier (release_signature_test); here,
// what the publisher writes around it.
TEST(Publish, SignsAReleaseThatMatchesItsFileList) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  const fs::path release = tree.root() / "release";
  const fs::path key = tree.root() / "release.key";
  for (const auto& [path, content] : kProduct) WriteFile(product / path, content);
  std::string publicKey;
  std::string error;
  // Without signing support, key generation must fail naming libcrypto, and a publish that asks
  // for a signature must not even create the release folder.
  if (!SigningAvailable()) {
    EXPECT_FALSE(GenerateSigningKey(key, publicKey, error));
    EXPECT_NE(error.find("libcrypto"), std::string::npos) << error;
    const PublishOutcome outcome = PublishRelease({product, release, "r1", "1"}, {"some.key", 0, false});
    EXPECT_FALSE(outcome.published);
    EXPECT_FALSE(fs::exists(release)) << "an unsigned release was written where a signed one was asked for";
    return;
  }
  ASSERT_TRUE(GenerateSigningKey(key, publicKey, error)) << error;
  std::vector<ReleasePublicKey> keys;
  EXPECT_TRUE(ParseReleasePublicKeys(publicKey, keys)) << publicKey;
#ifndef _WIN32
  // Only the owner's read and write bits may be set on the private key file.
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
  std::string again;
  ASSERT_TRUE(ReadPublicKey(key, again, error)) << error;
  EXPECT_EQ(again, publicKey);
  // A second generation into the same path must fail and leave the key that is already there.
  EXPECT_FALSE(GenerateSigningKey(key, again, error)) << "an existing key file was overwritten";

  const PublishOutcome outcome = PublishRelease({product, release, "r1", u8"2.0 正式版"}, {key, 42, true});
  ASSERT_TRUE(outcome.published) << outcome.error;
  EXPECT_EQ(outcome.serial, 42u);
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(ReadFile(release / "r1" / "release.txt"), record));
  EXPECT_EQ(ReadFile(release / "r1" / "release.sig").size(), kReleaseSignatureBytes);
  EXPECT_EQ(record.serial, 42u);
  std::vector<DownloadJob> jobs;
  ASSERT_TRUE(ParseJobList(ReadFile(release / "r1" / "md5.txt"), jobs));
  std::vector<const DownloadJob*> listed;
  for (const DownloadJob& job : jobs) listed.push_back(&job);
  // The version is passed in its GBK form, which is how the record holds it.
  EXPECT_EQ(CompareRelease(record, "4001", "r1", "2.0 \xd5\xfd\xca\xbd\xb0\xe6", listed, 0), ReleaseVerdict::Accepted);
  // Every file in the record must carry the SHA-256 of that product file's content.
  for (const ReleaseFile& file : record.files) {
    const std::string content = kProduct.at(ProductPathOf(file.relativePath));
    Sha256 sha;
    sha.Update(content.data(), content.size());
    EXPECT_EQ(file.sha256, sha.Finish()) << file.relativePath;
  }

  // Without --serial, the publishing time.
  const PublishOutcome timed = PublishRelease({product, release, "r2", "2"}, {key, 0, false});
  ASSERT_TRUE(timed.published) << timed.error;
  EXPECT_GT(timed.serial, 1700000000u);
  // A file that holds no key is refused before anything is written.
  WriteFile(tree.root() / "not.key", "not a key");
  // The bad key file is refused with an error naming --sign-key, and r3 is never created.
  const PublishOutcome refused = PublishRelease({product, release, "r3", "3"}, {tree.root() / "not.key", 0, false});
  EXPECT_FALSE(refused.published);
  EXPECT_NE(refused.error.find("--sign-key"), std::string::npos) << refused.error;
  EXPECT_FALSE(fs::exists(release / "r3"));
}

// Installers refuse a release below the highest serial they accepted: a serial that goes back
// would strand every installation on the newer one.
TEST(Publish, KeepsSerialsGrowingAndNamesTheProduct) {
  if (!SigningAvailable()) GTEST_SKIP() << "this publisher cannot sign";
  TempTree tree;
  const fs::path product = tree.root() / "product";
  const fs::path release = tree.root() / "release";
  const fs::path key = tree.root() / "release.key";
  WriteFile(product / "main.exe", "x");
  std::string publicKey;
  std::string error;
  ASSERT_TRUE(GenerateSigningKey(key, publicKey, error)) << error;
  ReleaseSigning signing{key, 200, true};
  ASSERT_TRUE(PublishRelease({product, release, "r1", "1"}, signing).published);
  // The release description starts with the product line; "Product\t4001\r\n" is 7+1+4+2 = 14
  // bytes.
  EXPECT_EQ(ReadFile(release / "r1" / "release.txt").compare(0, 14, "Product\t4001\r\n"), 0);

  // Serials are compared with the release update.ini names now. Trace: r1 has 200; 5 and 200 are
  // refused; 5 allowed becomes r2; 6 beats 5 and becomes r3; 99999999999 becomes r4; the clock
  // then falls below r4's serial and is refused.
  const struct {
    const char* what;
    uint64_t serial;
    bool hasSerial;
    bool allowLower;
    bool published;
  } cases[] = {
      {"a lower serial", 5, true, false, false},
      {"the same serial", 200, true, false, false},
      {"a lower serial, allowed", 5, true, true, true},
      {"a higher serial than the one update.ini now names", 6, true, false, true},
      {"far ahead of the clock", 99999999999ull, true, false, true},
      {"the clock, now behind the current serial", 0, false, false, false},
  };
  // The counter moves on only after a publish, so a refused folder name is tried again by the next
  // case.
  int folder = 2;
  for (const auto& c : cases) {
    const std::string name = "r" + std::to_string(folder);
    signing.serial = c.serial;
    signing.hasSerial = c.hasSerial;
    signing.allowLowerSerial = c.allowLower;
    // Snapshot used to show that a refused publish left update.ini as it was.
    const std::string before = ReadFile(release / "update.ini");
    const PublishOutcome outcome = PublishRelease({product, release, name, "1"}, signing);
    EXPECT_EQ(outcome.published, c.published) << c.what << ": " << outcome.error;
    if (c.published) {
      ++folder;
      continue;
    }
    EXPECT_FALSE(fs::exists(release / name)) << c.what;
    EXPECT_EQ(ReadFile(release / "update.ini"), before) << c.what;
    // Both serials are named, so the maker sees what to give.
    EXPECT_NE(outcome.error.find(c.hasSerial ? std::to_string(c.serial) : "default serial"), std::string::npos)
        << outcome.error;
    EXPECT_NE(outcome.error.find("--allow-lower-serial"), std::string::npos) << outcome.error;
  }
  // The trace above ends with r4 as the current release.
  EXPECT_NE(ReadFile(release / "update.ini").find("r4"), std::string::npos);

  // The product name can be overridden; the serial must still exceed r4's to be accepted.
  signing.product = "test-channel";
  signing.serial = 99999999999ull + 1;
  signing.hasSerial = true;
  ASSERT_TRUE(PublishRelease({product, release, "other", "1"}, signing).published);
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(ReadFile(release / "other" / "release.txt"), record));
  EXPECT_EQ(record.product, "test-channel");
}

#ifndef _WIN32
TEST(Publish, RefusesSymbolicLinksInTheProductFolder) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  const fs::path release = tree.root() / "release";
  WriteFile(product / "main.exe", "x");
  WriteFile(tree.root() / "outside" / "secret.txt", "not the product's");
  fs::create_directories(product / "bin");
  // Both a file link and a folder link are created, and both names contain "linked", which the
  // error must mention.
  fs::create_symlink(tree.root() / "outside" / "secret.txt", product / "bin" / "linked.txt");
  fs::create_directory_symlink(tree.root() / "outside", product / "linked-folder");
  const PublishOutcome outcome = PublishRelease({product, release, "r1", "1"});
  EXPECT_FALSE(outcome.published);
  EXPECT_NE(outcome.error.find("symbolic link"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find("linked"), std::string::npos) << outcome.error;
  EXPECT_FALSE(fs::exists(release));
}
#endif

// Both rules must hold. In the first row 20480 − 19456 = 1024 bytes are saved, which is one KiB
// and exactly 5 %. The last row uses a size beyond 32 bits.
TEST(Publish, CompressedCopiesMustSaveFivePercentAndOneKibibyte) {
  struct Case {
    uint64_t size;
    uint64_t compressed;
    bool worthwhile;
  };
  const Case cases[] = {
      {20480, 19456, true},     // 1 KiB, exactly 5 %
      {20480, 19457, false},    // a byte short of both
      {100000, 95000, true},    // exactly 5 %
      {100000, 95001, false},   // 4,999 bytes saved, under 5 %
      {2000, 1000, false},      // half, but under 1 KiB
      {0, 0, false},
      {5000, 6000, false},      // grew
      {uint64_t(1) << 33, 1000, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCompressionWorthwhile(c.size, c.compressed), c.worthwhile) << c.size;
}

#ifndef _WIN32
// Decompresses into a buffer of the expected size and returns "<not gzip>" on any failure, so a
// bad copy fails the comparison with readable output.
std::string Gunzip(const std::string& compressed, size_t size) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::string out(size, '\0');
  size_t actual = 0;
  const libdeflate_result result =
      libdeflate_gzip_decompress(decompressor, compressed.data(), compressed.size(), &out[0], out.size(), &actual);
  libdeflate_free_decompressor(decompressor);
  return result == LIBDEFLATE_SUCCESS ? out.substr(0, actual) : "<not gzip>";
}
#endif

TEST(Publish, WritesCompressedCopiesOnlyWhereTheyPay) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  std::string text;
  while (text.size() < 65536) text += "2024-03-01,600519,1712.00,1730.50,1701.20,1725.80,2611400\n";
  std::string noise(65536, '\0');
  uint32_t state = 12345;
  // The top byte of each step of a linear congruential generator gives noise that gzip cannot
  // shrink.
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(product / "quotes.csv", text);
  WriteFile(product / "picture.jpg", noise);  // does not shrink
  WriteFile(product / "small.ini", std::string(900, 'a'));  // shrinks, but by less than 1 KiB
  // Enough entries for md5.txt to pay for a copy of its own.
  for (int i = 0; i < 60; ++i) WriteFile(product / "data" / ("day" + std::to_string(i) + ".dat"), std::to_string(i));

  const PublishOutcome outcome = PublishRelease({product, tree.root() / "release", "r1", "1"});
  ASSERT_TRUE(outcome.published) << outcome.error;
  const fs::path folder = tree.root() / "release" / "r1";
  // The list names the files themselves, never the copies.
  const std::string list = ReadFile(folder / "md5.txt");
  EXPECT_EQ(list.find(".gz"), std::string::npos);
  std::vector<DownloadJob> jobs;
  ASSERT_TRUE(ParseJobList(list, jobs));
  // 63 jobs: quotes.csv, picture.jpg and small.ini plus the 60 day files.
  EXPECT_EQ(jobs.size(), 63u);
  EXPECT_FALSE(fs::exists(folder / "picture.jpg.gz"));
  EXPECT_FALSE(fs::exists(folder / "small.ini.gz"));
  // Each day file holds only a number or two, far too small to earn a copy.
  EXPECT_FALSE(fs::exists(folder / "data" / "day1.dat.gz"));
  // When this build cannot write gzip, no copies are made and the count stays zero.
  if (!CanWriteGzipCopies()) {
    EXPECT_EQ(outcome.compressedCount, 0u);
    EXPECT_FALSE(fs::exists(folder / "quotes.csv.gz"));
    return;
  }
  // The two copies are quotes.csv.gz and md5.txt.gz.
  EXPECT_EQ(outcome.compressedCount, 2u);
  ASSERT_TRUE(fs::exists(folder / "quotes.csv.gz"));
  ASSERT_TRUE(fs::exists(folder / "md5.txt.gz"));
  EXPECT_LT(fs::file_size(folder / "quotes.csv.gz"), text.size() / 10);
#ifndef _WIN32
  EXPECT_EQ(Gunzip(ReadFile(folder / "quotes.csv.gz"), text.size()), text);
  EXPECT_EQ(Gunzip(ReadFile(folder / "md5.txt.gz"), list.size()), list);
#endif

  // The fifth field turns compressed copies off altogether.
  const PublishOutcome plain = PublishRelease({product, tree.root() / "plain", "r1", "1", false});
  ASSERT_TRUE(plain.published) << plain.error;
  EXPECT_EQ(plain.compressedCount, 0u);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.root() / "plain")) {
    EXPECT_NE(entry.path().extension(), ".gz") << entry.path().u8string();
  }
}

// log.txt compresses well and would get a copy at log.txt.gz. The product's own file of that name
// must be published unchanged instead, with one warning naming it.
TEST(Publish, AProductFileInTheCopysPlaceIsKeptAndNamed) {
  TempTree tree;
  const fs::path product = tree.root() / "product";
  std::string text;
  while (text.size() < 65536) text += "a line that repeats\n";
  WriteFile(product / "log.txt", text);
  WriteFile(product / "log.txt.gz", "the product's own file");
  const PublishOutcome outcome = PublishRelease({product, tree.root() / "release", "r1", "1"});
  ASSERT_TRUE(outcome.published) << outcome.error;
  EXPECT_EQ(ReadFile(tree.root() / "release" / "r1" / "log.txt.gz"), "the product's own file");
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_NE(outcome.warnings[0].find("log.txt.gz"), std::string::npos) << outcome.warnings[0];
}

// mt19937 with a fixed seed gives the same bytes on every run; different seeds give unrelated
// content that a patch cannot shorten.
std::string NoiseBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Row i depends only on i, so QuoteRows(3060) is QuoteRows(3000) with 60 more rows appended.
std::string QuoteRows(int rows) {
  std::string text;
  for (int i = 0; i < rows; ++i) text += "2024-01-" + std::to_string(i % 28 + 1) + "," + std::to_string(1000 + i * 7 % 911) + "\n";
  return text;
}

std::string Md5Of(const std::string& bytes) { return DigestToRfcHex(DigestOfBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))); }

// A release published with patches from an older one: a patch for each changed file where it
// pays, none for a file unchanged, new, or changed past patching, and each patch turns the older
// file into the new one.
TEST(Publish, OffersPatchesFromOlderReleasesWhereTheyPay) {
  TempTree tree;
  const fs::path older = tree.root() / "older";
  const fs::path newer = tree.root() / "newer";
  const fs::path release = tree.root() / "release";
  const std::string program = NoiseBytes(200000, 1);
  // main.exe swaps 100 bytes at offset 90000 for 300 new ones. The CSV grows at its end. noise.bin
  // changes completely, same.txt not at all, and new.txt is new.
  const std::map<fs::path, std::pair<std::string, std::string>> files = {
      {fs::u8path(u8"main.exe"), {program, program.substr(0, 90000) + NoiseBytes(300, 2) + program.substr(90100)}},
      {fs::u8path(u8"data/乗数表.csv"), {QuoteRows(3000), QuoteRows(3060)}},
      {fs::u8path(u8"noise.bin"), {NoiseBytes(4000, 3), NoiseBytes(4000, 4)}},
      {fs::u8path(u8"same.txt"), {"same", "same"}},
      {fs::u8path(u8"new.txt"), {"", "only in the new release"}},
  };
  for (const auto& [path, contents] : files) {
    // An empty older content means the file does not exist in the older release.
    if (!contents.first.empty()) WriteFile(older / path, contents.first);
    WriteFile(newer / path, contents.second);
  }
  ASSERT_TRUE(PublishRelease({older, release, "r1", "1"}).published);
  // A release without patches must not announce any in update.ini.
  EXPECT_EQ(ReadFile(release / "update.ini").find("Patches"), std::string::npos);
  const fs::path r1 = release / "r1";
  // Without a patch maker, asking for patches is refused with an error naming them, and r2 is
  // never created.
  if (!CanMakePatches()) {
    const PublishOutcome refused = PublishRelease({newer, release, "r2", "2"}, {}, {r1});
    EXPECT_FALSE(refused.published);
    EXPECT_NE(refused.error.find("patches"), std::string::npos) << refused.error;
    EXPECT_FALSE(fs::exists(release / "r2"));
    return;
  }
  const fs::path key = tree.root() / "release.key";
  std::string publicKey;
  std::string error;
  ASSERT_TRUE(GenerateSigningKey(key, publicKey, error)) << error;
  // Signed with serial 7, and patched from r1.
  const PublishOutcome outcome = PublishRelease({newer, release, "r2", "2"}, {key, 7, true}, {r1});
  ASSERT_TRUE(outcome.published) << outcome.error;
  const fs::path r2 = release / "r2";

  // update.ini announces the patches, so that installers ask for patches.txt only then.
  EXPECT_NE(ReadFile(release / "update.ini").find("Patches=1\r\n"), std::string::npos);
  const std::string list = ReadFile(r2 / "patches.txt");
  const std::vector<PatchEntry> entries = ParsePatchList(list);
  // Only the CSV and main.exe qualify: noise.bin changed past patching, same.txt is unchanged and
  // new.txt has no older copy.
  ASSERT_EQ(entries.size(), 2u) << list;
  EXPECT_EQ(outcome.patchCount, 2u);
  EXPECT_EQ(ProductPathOf(entries[0].relativePath), fs::u8path(u8"data/乗数表.csv"));
  EXPECT_EQ(ProductPathOf(entries[1].relativePath), fs::u8path(u8"main.exe"));
  for (const PatchEntry& entry : entries) {
    const auto& [source, target] = files.at(ProductPathOf(entry.relativePath));
    EXPECT_EQ(DigestToRfcHex(entry.sourceDigest), Md5Of(source)) << entry.relativePath;
    EXPECT_EQ(entry.sourceSize, source.size());
    // The patch is stored where PatchRelativePath places it, keyed by the list path and the older
    // file's digest.
    const std::string patch = ReadFile(ServedPathOf(r2, PatchRelativePath(entry.relativePath, entry.sourceDigest)));
    EXPECT_EQ(entry.patchSize, patch.size()) << entry.relativePath;
    const fs::path whole = ServedPathOf(r2, entry.relativePath);
    const fs::path copy = fs::path(whole) += ".gz";
    // A patch must be under half the size of what would otherwise be fetched: the gzip copy if one
    // exists, else the file itself.
    EXPECT_LT(patch.size() * 2, fs::exists(copy) ? fs::file_size(copy) : fs::file_size(whole)) << entry.relativePath;
    MemoryVcdiffInput input(reinterpret_cast<const uint8_t*>(patch.data()), patch.size());
    MemoryVcdiffSource from(reinterpret_cast<const uint8_t*>(source.data()), source.size());
    MemoryVcdiffTarget to;
    // Applying the patch to the older bytes must give exactly the newer file.
    EXPECT_EQ(DecodeVcdiff(input, from, source.size(), to, target.size()), VcdiffResult::Decoded) << entry.relativePath;
    EXPECT_EQ(std::string(to.bytes.begin(), to.bytes.end()), target) << entry.relativePath;
  }
  // The signed description names the list, so that it cannot be swapped.
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(ReadFile(r2 / "release.txt"), record));
  ASSERT_TRUE(record.hasPatchList);
  Sha256 sha;
  sha.Update(list.data(), list.size());
  EXPECT_EQ(record.patchListSha256, sha.Finish());
  EXPECT_EQ(record.patchListSize, list.size());

  // An older file that no longer matches its list gets no patch: the installer would never find
  // a copy of it to patch.
  WriteFile(ServedPathOf(r1, entries[1].relativePath), program + "x");
  const PublishOutcome stale = PublishRelease({newer, release, "r3", "3"}, {}, {r1});
  ASSERT_TRUE(stale.published) << stale.error;
  EXPECT_EQ(ParsePatchList(ReadFile(release / "r3" / "patches.txt")).size(), 1u);
  EXPECT_FALSE(fs::exists(release / "r3" / "release.txt"));

  // Refused before anything is written: an older folder that is no release, and a product folder
  // where the patches would go.
  const PublishOutcome notRelease = PublishRelease({newer, release, "r4", "4"}, {}, {older});
  EXPECT_FALSE(notRelease.published);
  EXPECT_NE(notRelease.error.find("md5.txt"), std::string::npos) << notRelease.error;
  // A product folder named Patches would clash with where the patches go.
  WriteFile(newer / "Patches" / "x.txt", "mine");
  const PublishOutcome clash = PublishRelease({newer, release, "r4", "4"}, {}, {r1});
  EXPECT_FALSE(clash.published);
  EXPECT_NE(clash.error.find("Patches"), std::string::npos) << clash.error;
  // Both refusals leave no r4 behind.
  EXPECT_FALSE(fs::exists(release / "r4"));
}

}  // namespace
