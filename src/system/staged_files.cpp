#include "system/staged_files.h"

#include <windows.h>

#include <mutex>

#include "files/folders.h"
#include "download/install_context.h"
#include "system/staged_move_rules.h"

int MoveStagedFiles(const std::string& installDir, const std::string& stagingDir, std::vector<DownloadJob*>& jobs,
                    CriticalSection& lock) {
  std::lock_guard<CriticalSection> guard(lock);
  return MoveStagedJobs(jobs, [&](const DownloadJob& job) {
    const std::string destination = installDir + job.relativePath;
    const std::string source = stagingDir + job.relativePath;
    // On one volume this is still a rename; only a staging folder elsewhere makes it copy.
    return MakeSureFolderPathExists(destination) &&
           ::MoveFileExA(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
  });
}
