// Which jobs the finalisation moves from the staging folder into the install folder, and what
// counts as a failure; the moving itself is the caller's.
#pragma once

#include <functional>
#include <vector>

#include "release/download_job.h"

// Visits the jobs in list order. A Staged job is handed to moveIntoPlace and becomes InPlace when
// that returns true, else it stays Staged and counts as failed; a Pending job (never obtained)
// counts as failed; InPlace and Downloading jobs are left alone. Returns the failure count. The
// caller holds the list's lock.
int MoveStagedJobs(std::vector<DownloadJob*>& jobs, const std::function<bool(const DownloadJob&)>& moveIntoPlace);
