/*
 * Sets the install folder with its default staging folder, and frees the owned jobs while the
 * caller holds the lock.
 */
#include "download/install_context.h"

void InstallContext::SetInstallDir(const std::string& path) {
  installDir = path;
  if (!path.empty()) stagingDir = path + "\\data\\update";
}

void InstallContext::ClearJobs() {
  for (DownloadJob* job : jobs) delete job;
  jobs.clear();
}
