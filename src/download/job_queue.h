// The operations on the shared download job list. Each one holds `lock` for its whole run, so
// callers never see a job half-changed; none of them takes any other lock or touches the
// network. Any thread.
#pragma once

#include <string>
#include <vector>

#include "release/download_job.h"
#include "download/install_context.h"

// What the disk says about one job: InPlace when the install folder's file matches it, Staged
// when the staging folder's file does, Pending otherwise. Reads whole files; the caller holds
// the list's lock when the job is listed.
JobState ClassifyJob(const std::string& installPath, const std::string& stagingPath, const DownloadJob& job);

// Classifies every job (size-0 entries are InPlace without looking at the disk) and returns the
// number left Pending. Holds the lock while it hashes the files already on disk.
int ClassifyJobs(const std::string& installDir, const std::string& stagingDir, std::vector<DownloadJob*>& jobs,
                 CriticalSection& lock);

// The first Pending job becomes Downloading and is copied into `job`; false, with nothing
// changed, when no job is Pending.
bool TakePendingJob(std::vector<DownloadJob*>& jobs, CriticalSection& lock, DownloadJob& job);

// Sets the state of the first listed job with the same digest and relative path as `job`, and of
// `job` itself; false, with nothing changed, when no such job is listed.
bool SetJobState(std::vector<DownloadJob*>& jobs, CriticalSection& lock, DownloadJob& job, JobState state);

// True when no job is Pending or Downloading (also for an empty list).
bool AllJobsSettled(std::vector<DownloadJob*>& jobs, CriticalSection& lock);
