// The decisions of the download queue, apart from files, threads and locks: which job a worker
// takes, which listed job an outcome belongs to, when the download is over, what a job is
// classified as, how progress is counted and how long a failing step waits before its next try.
// Callers that share the list hold its lock around every call that takes the list.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "release/download_job.h"

// What the disk says about a job: the install folder's copy wins over the staged one, and the
// staged one is checked only when the installed one does not match.
JobState StateOnDisk(const std::function<bool()>& installedMatches, const std::function<bool()>& stagedMatches);

// A job's state after classification: a size-0 entry has nothing to fetch and is InPlace
// without looking at the disk.
JobState ClassifiedState(uint64_t size, const std::function<JobState()>& stateOnDisk);

// Index of the first Pending job in list order, or -1.
int FirstPendingJob(const std::vector<DownloadJob*>& jobs);

// Index of the first job with the same digest and relative path (byte-wise), or -1.
int FirstSameJob(const std::vector<DownloadJob*>& jobs, const DownloadJob& job);

// For each job, whether an earlier line of the list names the same job. Such a repeated line has
// nothing of its own to fetch: the earlier line stages the file, and since outcomes always go to
// the first of equal lines, a repeated line taken by a worker could otherwise stay Downloading
// for ever and the download would never end.
std::vector<bool> RepeatedJobs(const std::vector<DownloadJob*>& jobs);

// True when no job is Pending or Downloading; true for an empty list.
bool JobsSettled(const std::vector<DownloadJob*>& jobs);

// A worker that found nothing to take ends the download when every counted job is done or the
// list has settled.
bool DownloadFinished(int32_t jobsDone, int32_t jobsTotal, bool listSettled);

// jobsDone / jobsTotal in 32-bit floating point (7 of 10 is 0.699999988f), 1 when the total is 0.
float ProgressFraction(int32_t jobsDone, int32_t jobsTotal);

// The pause before the next try of a step that keeps failing: 500 ms first, doubling up to
// 5,000 ms, back to 500 ms after a success.
class RetryPause {
 public:
  static constexpr uint32_t kFirstMs = 500;
  static constexpr uint32_t kLongestMs = 5000;

  // The pause to wait now; the next one is longer.
  uint32_t Next();
  void Reset() { nextMs_ = kFirstMs; }

 private:
  uint32_t nextMs_ = kFirstMs;
};

// The activity mark turns by 15 degrees a step, a full turn in 24 steps.
int32_t NextSpinnerAngle(int32_t angle);
