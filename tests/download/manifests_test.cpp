/*
 * Checks how the updater reads and writes its small files in real folders. ReadCacheDir takes the
 * staging folder from server.ini, ReadDownloadUrl joins a base address with update.ini's Folder,
 * and ReadManifestVersion and WriteVersionRecord carry update.ini's Version into version.ini.
 * LoadJobList replaces a context's job list with the one read from a list file. Each ini case
 * starts from freshly emptied folders. One context goes through successful, failing and refused
 * loads, showing that every failed load leaves the list empty. WriteListOfSize builds files at and
 * beyond kMaxJobListBytes to fix the size bound.
 */
#include "download/manifests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "download/install_context.h"
#include "support/scratch_folder.h"

namespace {

// This address is only joined into strings here, and nothing in this file connects to it.
const std::string kBase = "http://127.0.0.1:28081/zentrix/update";

// Defaults: a missing server.ini or CacheDir key gives defaultStaging. A missing update.ini,
// Folder or empty Folder, or an HTML page in its place, gives an empty address, and a missing
// Version gives "last". Values are trimmed and names match in any letter case. Worked: a Folder of
// 300 x's yields kBase + "/" followed by 259 x's.
TEST(Manifests, ReadIniValuesWithDefaultsAndTrimming) {
  ScratchFolder scratch("manifests");
  const std::string install = scratch / "install";
  const std::string staging = scratch / "staging";
  const std::string defaultStaging = install + "\\data\\update";
  const std::string longFolder(300, 'x');
  struct Case {
    const char* name;
    std::string serverIni;  // "" writes no server.ini
    std::string updateIni;  // "" writes no update.ini
    std::string cacheDir;
    std::string downloadUrl;
    std::string version;
  };
  const Case cases[] = {
      {"no files at all", "", "", defaultStaging, "", "last"},
      {"CacheDir with blanks around it", "[Update]\r\nCacheDir=   D:\\cache dir\\x  \r\n", "", "D:\\cache dir\\x", "", "last"},
      {"server.ini without the key", "[Update]\r\nOther=1\r\n", "", defaultStaging, "", "last"},
      {"Folder and Version", "", "[Version]\r\nFolder=r20240501\r\nVersion= 3.2.1 \r\n", defaultStaging,
       kBase + "/r20240501", "3.2.1"},
      {"section and key names ignore case", "", "[version]\r\nfolder=r1\r\nVERSION=7\r\n", defaultStaging, kBase + "/r1", "7"},
      {"no Version", "", "[Version]\r\nFolder=r1\r\n", defaultStaging, kBase + "/r1", "last"},
      {"an empty Folder", "", "[Version]\r\nFolder=\r\nVersion=1\r\n", defaultStaging, "", "1"},
      {"an error page instead of update.ini", "", "<html><body><h1>404 Not Found</h1></body></html>", defaultStaging,
       "", "last"},
      {"values are cut at 259 characters", "", "[Version]\r\nFolder=" + longFolder + "\r\n", defaultStaging,
       kBase + "/" + longFolder.substr(0, 259), "last"},
  };
  for (const Case& c : cases) {
    // Both folders are emptied for each case, so no file from an earlier case is read.
    ScratchFolder::RemoveTree(install);
    ScratchFolder::RemoveTree(staging);
    if (!c.serverIni.empty()) {
      ASSERT_TRUE(WriteBytes(install + "\\server.ini", c.serverIni));
    }
    if (!c.updateIni.empty()) {
      ASSERT_TRUE(WriteBytes(staging + "\\update.ini", c.updateIni));
    }
    EXPECT_EQ(ReadCacheDir(install, defaultStaging), c.cacheDir) << c.name;
    EXPECT_EQ(ReadDownloadUrl(staging + "\\update.ini", kBase), c.downloadUrl) << c.name;
    EXPECT_EQ(ReadManifestVersion(staging), c.version) << c.name;
  }
}

// Without update.ini the record gets "last". Once update.ini names 2.0.1, a second call overwrites
// CurrentVersion with that value.
TEST(Manifests, WriteVersionRecordRecordsTheManifestVersion) {
  ScratchFolder scratch("manifests");
  const std::string staging = scratch / "staging";
  char value[260] = {};
  WriteVersionRecord(staging);
  ::GetPrivateProfileStringA("VersionInfo", "CurrentVersion", "", value, sizeof value, (staging + "\\version.ini").c_str());
  EXPECT_STREQ(value, "last");
  ASSERT_TRUE(WriteBytes(staging + "\\update.ini", "[Version]\r\nFolder=r1\r\nVersion=2.0.1\r\n"));
  WriteVersionRecord(staging);
  ::GetPrivateProfileStringA("VersionInfo", "CurrentVersion", "", value, sizeof value, (staging + "\\version.ini").c_str());
  EXPECT_STREQ(value, "2.0.1");
}

std::vector<std::string> PathsOf(const std::vector<DownloadJob*>& jobs) {
  std::vector<std::string> paths;
  for (const DownloadJob* job : jobs) paths.push_back(job->relativePath);
  return paths;
}

// One context goes through several loads. A good load frees the earlier job and stops at the zero
// byte. A file held open without sharing, a list with an escaping path, blank text and a missing
// file each return false and leave the list empty. A final good load restores three jobs in order.
TEST(Manifests, LoadJobListReplacesTheList) {
  ScratchFolder scratch("manifests");
  const std::string list = scratch / "md5.txt";
  const std::string head = "98500190b04fd23c7d3f96d6727fe128\t0000000000000003\t";
  InstallContext context;
  context.jobs.push_back(new DownloadJob());  // an earlier list, freed by the load

  ASSERT_TRUE(WriteBytes(list, head + "\\main.exe\r\n" + head + "\\data\\\x81\x5C.csv\r\n" +
                                   std::string(1, '\0') + head + "\\after-zero\r\n"));
  EXPECT_TRUE(LoadJobList(list, context.jobs, context.lock));
  EXPECT_EQ(PathsOf(context.jobs), (std::vector<std::string>{"\\main.exe", "\\data\\\x81\x5C.csv"}));
  EXPECT_EQ(context.jobs[0]->digest[0], 0x98500190u);
  EXPECT_EQ(context.jobs[0]->state, Pending);

  {
    // Held open without sharing by someone else: unreadable, like a missing file.
    UniqueFile holder(::CreateFileA(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(LoadJobList(list, context.jobs, context.lock));
    EXPECT_TRUE(context.jobs.empty());
  }
  // A path no publisher writes refuses the whole list, and says so.
  ASSERT_TRUE(WriteBytes(list, head + "\\main.exe\r\n" + head + "\\..\\escape.exe\r\n"));
  std::string refusal;
  // The optional last argument receives the refusal, which names the offending path.
  EXPECT_FALSE(LoadJobList(list, context.jobs, context.lock, &refusal));
  EXPECT_TRUE(context.jobs.empty());
  EXPECT_NE(refusal.find("escape.exe"), std::string::npos) << refusal;
  ASSERT_TRUE(WriteBytes(list, " \r\n\r\n "));
  EXPECT_FALSE(LoadJobList(list, context.jobs, context.lock));
  EXPECT_FALSE(LoadJobList(scratch / "missing.txt", context.jobs, context.lock));
  EXPECT_TRUE(context.jobs.empty());

  ASSERT_TRUE(WriteBytes(list, head + "\\a\r\n" + head + "\\b\r\n" + head + "\\c\r\n"));
  EXPECT_TRUE(LoadJobList(list, context.jobs, context.lock));
  EXPECT_EQ(PathsOf(context.jobs), (std::vector<std::string>{"\\a", "\\b", "\\c"}));
  std::lock_guard<CriticalSection> guard(context.lock);
  context.ClearJobs();
}

// A list of `size` bytes: one entry, then blanks. Sparse beyond the first megabyte, so a list
// larger than the address space costs no disk.
bool WriteListOfSize(const std::string& path, uint64_t size) {
  UniqueFile file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD ignored = 0;
  ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  std::string chunk = "98500190b04fd23c7d3f96d6727fe128\t0000000000000003\t\\a\r\n";
  // The entry is padded with blanks up to 1 MiB, or up to the whole size when that is smaller.
  chunk.resize(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)), ' ');
  DWORD written = 0;
  if (!::WriteFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return false;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Extending the end leaves a gap that reads as zero bytes.
  return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

// The bound is inclusive. Exactly kMaxJobListBytes loads its single entry, while one byte more, or
// 3 GiB, is refused and leaves the list empty.
TEST(Manifests, LoadJobListRefusesListsBeyondTheBound) {
  ScratchFolder scratch("manifests");
  const std::string list = scratch / "md5.txt";
  InstallContext context;
  struct Case {
    uint64_t size;
    bool loads;
  };
  // The zero bytes a sparse tail reads as end the text, as a zero byte in a list does.
  const Case cases[] = {{kMaxJobListBytes, true}, {kMaxJobListBytes + 1, false}, {3ull << 30, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteListOfSize(list, c.size)) << c.size;
    // The same context is reused for every size, so each load must replace what the previous case
    // left.
    EXPECT_EQ(LoadJobList(list, context.jobs, context.lock), c.loads) << c.size;
    EXPECT_EQ(context.jobs.size(), c.loads ? 1u : 0u) << c.size;
  }
  ::DeleteFileA(list.c_str());
  std::lock_guard<CriticalSection> guard(context.lock);
  context.ClearJobs();
}

}  // namespace
