// The walk both published-release fetch tests share: the file list below a release's download
// address, then every listed file fetched into the staging folder and checked against its
// digest, the way the workers do it. Each failure is reported against the file's list path.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "download/install_context.h"
#include "download/manifests.h"
#include "fetch/http_transfer.h"
#include "release/file_digest.h"
#include "release/url_rules.h"

// The list paths ("\a\b.txt", GBK) of the files fetched; empty when the list itself failed.
inline std::vector<std::string> FetchListedFiles(const std::string& downloadUrl, const std::string& staging) {
  std::vector<std::string> fetched;
  if (!FetchToFile(FileListUrl(downloadUrl), FileListPath(staging))) {
    ADD_FAILURE() << "no file list from " << downloadUrl;
    return fetched;
  }
  InstallContext context;
  EXPECT_TRUE(LoadJobList(FileListPath(staging), context.jobs, context.lock));
  for (const DownloadJob* job : context.jobs) {
    const std::string local = LocalFilePath(staging, job->relativePath);
    EXPECT_TRUE(FetchToFile(ProductFileUrl(downloadUrl, job->relativePath), local)) << job->relativePath;
    EXPECT_TRUE(FileMatchesDigest(local, *job)) << job->relativePath;
    fetched.push_back(job->relativePath);
  }
  std::lock_guard<CriticalSection> guard(context.lock);
  context.ClearJobs();
  return fetched;
}
