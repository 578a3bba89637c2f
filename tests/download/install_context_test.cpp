#include "download/install_context.h"

#include <gtest/gtest.h>

#include <mutex>

TEST(InstallContext, InstallDirDerivesTheStagingFolder) {
  InstallContext context;
  context.SetInstallDir("D:\\Maroven\\Tolvar");
  EXPECT_EQ(context.GetInstallDir(), "D:\\Maroven\\Tolvar");
  EXPECT_EQ(context.GetStagingDir(), "D:\\Maroven\\Tolvar\\data\\update");

  // An empty folder says nothing about staging: the earlier staging folder stays.
  context.SetInstallDir("");
  EXPECT_EQ(context.GetInstallDir(), "");
  EXPECT_EQ(context.GetStagingDir(), "D:\\Maroven\\Tolvar\\data\\update");

  // A staging folder from server.ini replaces the derived one until the folder changes again.
  context.SetStagingDir("E:\\cache");
  EXPECT_EQ(context.GetStagingDir(), "E:\\cache");
}

TEST(InstallContext, StartsEmpty) {
  InstallContext context;
  EXPECT_EQ(context.GetStagingDir(), "");
  EXPECT_EQ(context.GetServerUrl(), "");
  EXPECT_EQ(context.GetDownloadUrl(), "");
  EXPECT_FALSE(context.instanceMutex.valid());
  EXPECT_TRUE(context.jobs.empty());
}

TEST(InstallContext, ClearJobsEmptiesTheListUnderTheLock) {
  InstallContext context;
  {
    std::lock_guard<CriticalSection> hold(context.lock);
    for (int i = 0; i < 3; ++i) context.jobs.push_back(new DownloadJob());
    context.ClearJobs();
    EXPECT_TRUE(context.jobs.empty());
    context.ClearJobs();  // a second clear has nothing left to free
  }
}

TEST(InstallContext, ClosesTheInstanceMutex) {
  const char name[] = "InstalTest.InstallContextMutex";
  {
    InstallContext context;
    context.instanceMutex.reset(::CreateMutexA(nullptr, FALSE, name));
    ASSERT_TRUE(context.instanceMutex.valid());
  }
  // A named mutex disappears with its last handle.
  HANDLE reopened = ::OpenMutexA(SYNCHRONIZE, FALSE, name);
  EXPECT_EQ(reopened, nullptr);
  if (reopened) ::CloseHandle(reopened);
}
