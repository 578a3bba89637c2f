// Moving the verified files of a finished download phase from the staging folder into the
// install folder.
#pragma once

#include <string>
#include <vector>

#include "release/download_job.h"

class CriticalSection;

// Moves every Staged job's file (staging folder + relativePath) to install folder +
// relativePath, creating its folders and replacing a file already there; a moved job becomes
// InPlace. Also moves across volumes, by copying, when the staging folder lies on another one.
// Returns the number of jobs that failed: a move refused, a folder that cannot be created, or a
// job still Pending. Holds `lock` throughout. User-interface thread, after the workers ended.
int MoveStagedFiles(const std::string& installDir, const std::string& stagingDir, std::vector<DownloadJob*>& jobs,
                    CriticalSection& lock);
