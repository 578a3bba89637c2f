/*
 * Turns fetch reports and job states into the download phase's log lines, each written with
 * LogLine. Answered reduces a FetchReport to a short phrase that the failure and manifest lines
 * share. LogClassifiedJobs counts and copies under the job list's lock and writes only after
 * leaving it, so no line is logged while that lock is held.
 */
#include "download/download_log.h"

#include <mutex>

#include "release/download_job.h"
#include "fetch/http_transfer.h"
#include "download/install_context.h"
#include "log/install_log.h"
#include "text/log_text.h"
#include "download/manifests.h"

namespace {

// "status 503", "error 12029", or both when an answer came and its body then failed.
std::string Answered(const FetchReport& report) {
  std::string text;
  // A zero status or error means it is absent. Status 200 with error 12002 gives "status 200,
  // error 12002"; error 12029 alone gives "error 12029"; both zero give "no answer".
  if (report.status != 0) text = "status " + std::to_string(report.status);
  if (report.error != 0) text += (text.empty() ? "error " : ", error ") + std::to_string(report.error);
  return text.empty() ? "no answer" : text;
}

}  // namespace

void LogManifestFetch(const std::string& url, bool fetched, const FetchReport& report) {
  LogLine("GET " + url + ": " + Answered(report) + (fetched ? ", fetched" : ", failed"));
}

void LogRelease(const std::string& downloadUrl, const std::string& stagingDir) {
  LogLine("release " + downloadUrl + ", version " + ReadManifestVersion(stagingDir));
}

void LogClassifiedJobs(const std::vector<DownloadJob*>& jobs, CriticalSection& lock, uint32_t elapsedMs) {
  std::vector<std::string> lines;
  int inPlace = 0;
  int staged = 0;
  int pending = 0;
  {
    // Lines are only collected here and logged afterwards, so the lock is held just for reading
    // job states.
    std::lock_guard<CriticalSection> guard(lock);
    for (const DownloadJob* job : jobs) {
      if (job->state == InPlace) {
        ++inPlace;
        // A job of size zero is in place with nothing to fetch, and its line says so instead of
        // "already in place".
        lines.push_back(job->size() == 0 ? "empty in the list, nothing to fetch: " + job->relativePath
                                         : "already in place: " + job->relativePath);
      } else if (job->state == Staged) {
        ++staged;
        lines.push_back("already staged: " + job->relativePath);
      } else {
        // Every state other than InPlace and Staged counts as still to fetch, so the three counts
        // together cover every job.
        ++pending;
      }
    }
  }
  for (const std::string& line : lines) LogLine(line);
  LogLine("classified " + std::to_string(jobs.size()) + " files in " + FormatSeconds(elapsedMs) + ": " +
          std::to_string(inPlace) + " in place, " + std::to_string(staged) + " staged, " + std::to_string(pending) +
          " to fetch");
}

std::string DescribeFailure(const std::string& what, const std::string& why, const FetchReport& report) {
  return what + ": " + why + " (" + Answered(report) + ")";
}

void LogFileOutcome(const DownloadJob& job, const std::string& why, uint32_t elapsedMs, const FetchReport& report) {
  // A resumedFrom of 4096 gives "resumed from 4096 "; zero means the transfer started at the first
  // byte.
  const std::string how = report.resumedFrom == 0 ? "fetched " : "resumed from " + std::to_string(report.resumedFrom) + " ";
  const std::string tries = ", " + std::to_string(report.bytes) + " bytes received, try " + std::to_string(job.tries) +
                            ", " + FormatSeconds(elapsedMs);
  // An empty `why` marks success; the failure line names the host's answer through
  // DescribeFailure.
  if (why.empty()) {
    LogLine(how + job.relativePath + ": " + std::to_string(job.size()) + " bytes" + tries);
  } else {
    LogLine("failed " + DescribeFailure(job.relativePath, why, report) + tries);
  }
}

void LogPatchOutcome(const DownloadJob& job, const std::string& why, uint32_t elapsedMs, const FetchReport& report) {
  const std::string received = std::to_string(report.bytes) + " bytes of patch received, " + FormatSeconds(elapsedMs);
  if (why.empty()) {
    LogLine("patched " + job.relativePath + ": " + std::to_string(job.size()) + " bytes, " + received);
  } else {
    LogLine("patch not used for " + job.relativePath + ": " + why + ", " + received + "; fetching the whole file");
  }
}

void LogPause(const std::string& reason, uint32_t pauseMs) {
  LogLine("pause " + FormatSeconds(pauseMs) + ": " + reason);
}
