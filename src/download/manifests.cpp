/*
 * Reads the installer's INI and manifest files and loads md5.txt into the shared job list. Every
 * INI read goes through ReadIniText, which asks the profile-string API for one value with a
 * default and trims it; the path and URL helpers only choose the file, section, key and default.
 * LoadJobList empties and rebuilds the list under its lock, so when the lock is released the list
 * is either empty or fully built.
 */
#include "download/manifests.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <new>

#include "release/download_job.h"
#include "files/folders.h"
#include "text/gbk_text.h"
#include "download/install_context.h"
#include "release/job_list_format.h"
#include "release/url_rules.h"
#include "framework/handle.h"

namespace {

// A longer value comes back cut to 259 characters, because the profile-string API truncates to the
// buffer.
constexpr DWORD kIniBufferSize = 260;

std::string ReadIniText(const std::string& path, const char* section, const char* key,
                        const std::string& defaultValue) {
  char buffer[kIniBufferSize] = {};
  ::GetPrivateProfileStringA(section, key, defaultValue.c_str(), buffer, kIniBufferSize, path.c_str());
  return TrimWhiteSpace(buffer);
}

}  // namespace

std::string ReadWholeFile(const std::string& path, uint64_t limit) {
  // A path beyond the length limit gives "" without touching the disk.
  if (!IsWithinMaxPath(path)) return std::string();
  UniqueFile file(
      ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size)) return std::string();
  // The size is checked before the string is allocated, so an oversized file never causes a large
  // allocation; a negative size is refused too.
  if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > limit) return std::string();
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  // An empty file skips ReadFile and yields "", because there is no buffer to pass.
  if (!text.empty() && (!::ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &got, nullptr))) {
    return std::string();
  }
  // A short read keeps only the bytes that were actually read.
  text.resize(got);
  return text;
}

std::string ReadManifestText(const std::string& iniPath, const char* section, const char* key) {
  return ReadIniText(iniPath, section, key, "");
}

std::string ReadCacheDir(const std::string& installDir, const std::string& defaultStagingDir) {
  return ReadIniText(ServerConfigPath(installDir), "Update", "CacheDir", defaultStagingDir);
}

std::string ReadDownloadUrl(const std::string& updateIniPath, const std::string& serverUrl) {
  return DownloadUrlFor(serverUrl, ReadIniText(updateIniPath, "Version", "Folder", ""));
}

std::string ReadManifestVersion(const std::string& folder) {
  return ReadIniText(ReleaseDescriptionPath(folder), "Version", "Version", "last");
}

void WriteVersionRecord(const std::string& folder) {
  const std::string path = VersionRecordPath(folder);
  MakeSureFolderPathExists(path);
  ::WritePrivateProfileStringA("VersionInfo", "CurrentVersion", ReadManifestVersion(folder).c_str(), path.c_str());
}

bool LoadJobList(const std::string& path, std::vector<DownloadJob*>& jobs, CriticalSection& lock,
                 std::string* refusal) {
  std::lock_guard<CriticalSection> guard(lock);
  // The old list is freed first, so every early return and every failure below leaves it empty.
  for (DownloadJob* job : jobs) delete job;
  jobs.clear();
  try {
    std::vector<DownloadJob> parsed;
    std::string problem;
    const bool hadText = ParseCheckedJobList(ReadWholeFile(path, kMaxJobListBytes), parsed, problem);
    // refusal receives the parser's problem text whatever the result, so it is overwritten on each
    // call.
    if (refusal) *refusal = problem;
    // Reserved first, so no push_back can throw and leave a job unowned.
    jobs.reserve(parsed.size());
    for (DownloadJob& job : parsed) jobs.push_back(new DownloadJob(std::move(job)));
    return hadText;
  } catch (const std::bad_alloc&) {
    // reserve or new can throw; the jobs already pushed are freed so that the list is left empty
    // and no job is leaked.
    for (DownloadJob* job : jobs) delete job;
    jobs.clear();
    return false;
  }
}
