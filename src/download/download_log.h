// What the download phase writes to the installer's log (install_log.h). Any thread; none of
// these is called with the job list's lock held (the ones that read the list take it themselves,
// copy what they need and write after leaving it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CriticalSection;
struct DownloadJob;

struct FetchReport;

// One manifest request and what the host answered.
void LogManifestFetch(const std::string& url, bool fetched, const FetchReport& report);
// The release the installation takes: its folder URL and the version update.ini names.
void LogRelease(const std::string& downloadUrl, const std::string& stagingDir);
// The list after classification: every file already in place or staged, and the counts.
void LogClassifiedJobs(const std::vector<DownloadJob*>& jobs, CriticalSection& lock, uint32_t elapsedMs);
// "<what>: <why> (status 503)": a failed step and what the host answered.
std::string DescribeFailure(const std::string& what, const std::string& why, const FetchReport& report);
// One fetch of a product file; `why` says what failed ("" when the file was staged).
void LogFileOutcome(const DownloadJob& job, const std::string& why, uint32_t elapsedMs, const FetchReport& report);
// One try to make a file from its installed copy and a patch; `why` says what failed ("" when the
// file was staged), and the whole file is fetched then.
void LogPatchOutcome(const DownloadJob& job, const std::string& why, uint32_t elapsedMs, const FetchReport& report);
// A pause before the next try, and what it waits out.
void LogPause(const std::string& reason, uint32_t pauseMs);
