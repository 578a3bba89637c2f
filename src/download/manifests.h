// The local configuration and manifest files: server.ini in the install folder, update.ini,
// md5.txt and version.ini in the staging folder. INI values are read with the platform's
// profile-string functions into 260-byte buffers (so at most 259 characters) and trimmed.
// The INI functions share no state and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "release/job_list_format.h"

class CriticalSection;
struct DownloadJob;

// The whole file, read without sharing; "" when it cannot be opened or read, or is larger than
// `limit`.
std::string ReadWholeFile(const std::string& path, uint64_t limit);

// One trimmed INI value, "" when absent.
std::string ReadManifestText(const std::string& iniPath, const char* section, const char* key);

// [Update] CacheDir of installDir + "/server.ini", or defaultStagingDir when it has none.
std::string ReadCacheDir(const std::string& installDir, const std::string& defaultStagingDir);

// serverUrl + "/" + [Version] Folder of the update.ini at updateIniPath, or "" when the file
// names no folder.
std::string ReadDownloadUrl(const std::string& updateIniPath, const std::string& serverUrl);

// [Version] Version of folder + "\update.ini", or "last" when it has none.
std::string ReadManifestVersion(const std::string& folder);

// Records ReadManifestVersion(folder) as [VersionInfo] CurrentVersion in folder + "\version.ini".
void WriteVersionRecord(const std::string& folder);

// Replaces the job list by the entries of the md5.txt at path (see ParseCheckedJobList), holding
// `lock` for the whole run so no worker sees a half-built list; the list owns the new jobs.
// Returns false, with the list left empty, when the file is missing, unreadable, blank, larger
// than kMaxJobListBytes, or when memory runs out while it is loaded; also when a path breaks the
// publisher's name rules, and then `refusal` (when given) says which.
bool LoadJobList(const std::string& path, std::vector<DownloadJob*>& jobs, CriticalSection& lock,
                 std::string* refusal = nullptr);
