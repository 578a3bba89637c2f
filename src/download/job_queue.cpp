/*
 * Applies the queue rules to the shared job list under its lock. ClassifyJobs marks each job from
 * what is on disk, TakePendingJob hands a worker a copy of the first Pending job, and SetJobState
 * writes an outcome back to the matching listed job. Workers hold only copies, so no list pointer
 * is kept outside the lock.
 */
#include "download/job_queue.h"

#include <windows.h>

#include <mutex>

#include "release/file_digest.h"
#include "download/job_queue_rules.h"
#include "release/url_rules.h"
#include "framework/handle.h"

namespace {

// Existence first: FileMatchesDigest creates the folders on the way to the path it is given,
// which must not happen in the install folder for files that are not there.
bool ExistingFileMatches(const std::string& path, const DownloadJob& job) {
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA(path.c_str(), &found));
  // A failed FindFirstFileA leaves the UniqueFind empty, so a missing file is never hashed.
  return find && FileMatchesDigest(path, job);
}

}  // namespace

JobState ClassifyJob(const std::string& installPath, const std::string& stagingPath, const DownloadJob& job) {
  return StateOnDisk([&] { return ExistingFileMatches(installPath, job); },
                     [&] { return ExistingFileMatches(stagingPath, job); });
}

int ClassifyJobs(const std::string& installDir, const std::string& stagingDir, std::vector<DownloadJob*>& jobs,
                 CriticalSection& lock) {
  std::lock_guard<CriticalSection> guard(lock);
  int pending = 0;
  // A repeated line is set InPlace so that only the first of equal lines carries an outcome; e.g.
  // lines A, B, A give {false, false, true}.
  const std::vector<bool> repeated = RepeatedJobs(jobs);
  for (size_t i = 0; i < jobs.size(); ++i) {
    DownloadJob* job = jobs[i];
    if (repeated[i]) {
      job->state = InPlace;
      continue;
    }
    // A size-0 job is InPlace without reading the disk, so neither folder is searched for it.
    job->state = ClassifiedState(job->size(), [&] {
      return ClassifyJob(LocalFilePath(installDir, job->relativePath), LocalFilePath(stagingDir, job->relativePath),
                         *job);
    });
    if (job->state == Pending) ++pending;
  }
  return pending;
}

bool TakePendingJob(std::vector<DownloadJob*>& jobs, CriticalSection& lock, DownloadJob& job) {
  std::lock_guard<CriticalSection> guard(lock);
  const int index = FirstPendingJob(jobs);
  if (index < 0) return false;
  DownloadJob& listed = *jobs[static_cast<size_t>(index)];
  // The try count and the state change are made on the listed job before the copy, so the caller's
  // copy shows Downloading and the new count.
  listed.state = Downloading;
  ++listed.tries;
  job = listed;
  return true;
}

bool SetJobState(std::vector<DownloadJob*>& jobs, CriticalSection& lock, DownloadJob& job, JobState state) {
  std::lock_guard<CriticalSection> guard(lock);
  // Matched by digest and relative path, not by pointer, because the caller holds only a copy.
  // Repeated lines are never Pending, so the first match is the line TakePendingJob handed out.
  const int index = FirstSameJob(jobs, job);
  if (index < 0) return false;
  jobs[static_cast<size_t>(index)]->state = state;
  job.state = state;
  return true;
}

bool AllJobsSettled(std::vector<DownloadJob*>& jobs, CriticalSection& lock) {
  std::lock_guard<CriticalSection> guard(lock);
  return JobsSettled(jobs);
}
