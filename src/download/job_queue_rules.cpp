/*
 * Pure decisions of the queue: the order of classification, list searches, duplicate detection,
 * the settling and finishing tests, progress, retry pauses and the spinner step. Every function
 * that takes the list only reads it; the caller holds the lock where the list is shared.
 */
#include "download/job_queue_rules.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

JobState StateOnDisk(const std::function<bool()>& installedMatches, const std::function<bool()>& stagedMatches) {
  // Short-circuits: the staged file is hashed only when the installed one does not match.
  if (installedMatches()) return InPlace;
  if (stagedMatches()) return Staged;
  return Pending;
}

JobState ClassifiedState(uint64_t size, const std::function<JobState()>& stateOnDisk) {
  return size == 0 ? InPlace : stateOnDisk();
}

int FirstPendingJob(const std::vector<DownloadJob*>& jobs) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i]->state == Pending) return static_cast<int>(i);
  }
  return -1;
}

int FirstSameJob(const std::vector<DownloadJob*>& jobs, const DownloadJob& job) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i]->SameJob(job)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<bool> RepeatedJobs(const std::vector<DownloadJob*>& jobs) {
  std::set<std::pair<std::array<uint32_t, 4>, std::string>> seen;
  std::vector<bool> repeated;
  repeated.reserve(jobs.size());
  for (const DownloadJob* job : jobs) {
    const std::array<uint32_t, 4> digest = {job->digest[0], job->digest[1], job->digest[2], job->digest[3]};
    // emplace returns false in .second when the digest and path pair is already in the set, which
    // marks the line as repeated.
    repeated.push_back(!seen.emplace(digest, job->relativePath).second);
  }
  return repeated;
}

bool JobsSettled(const std::vector<DownloadJob*>& jobs) {
  return std::none_of(jobs.begin(), jobs.end(),
                      [](const DownloadJob* job) { return job->state == Pending || job->state == Downloading; });
}

bool DownloadFinished(int32_t jobsDone, int32_t jobsTotal, bool listSettled) {
  // An equal count ends the download even before the list settles; e.g. 7 done of 7.
  return jobsDone == jobsTotal || listSettled;
}

float ProgressFraction(int32_t jobsDone, int32_t jobsTotal) {
  // A zero total counts as complete instead of dividing 0 by 0; e.g. 3 of 4 gives 0.75f.
  if (jobsTotal == 0) return 1.0f;
  return static_cast<float>(jobsDone) / static_cast<float>(jobsTotal);
}

uint32_t RetryPause::Next() {
  const uint32_t now = nextMs_;
  // Returns the value before doubling: 500, 1000, 2000, 4000, then 5000 on every later call, since
  // 8000 is capped.
  nextMs_ = std::min(nextMs_ * 2, kLongestMs);
  return now;
}

// Starting from 0 the angle stays in 0..345; e.g. 345 gives 360 % 360 = 0.
int32_t NextSpinnerAngle(int32_t angle) { return (angle + 15) % 360; }
