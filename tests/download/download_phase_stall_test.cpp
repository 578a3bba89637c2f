// Stopping workers in the middle of transfers: one that is receiving ends within one read, one
// blocked in a stalled transfer is ended by force after its wait, the list is left alone, and
// the process goes on unharmed. On its own in a program, because a thread ended by force may
// leave the process in a state no other test should inherit; the test that ends none comes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "download/download_phase.h"
#include "fetch/http_transfer.h"
#include "served_release.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kTimeoutMs = 30000;

// A phase that installs the release from the primary server into the folder.
std::shared_ptr<DownloadPhase> PhaseFor(const TestServerClient& primary, const ServedRelease& release,
                                        const ScratchFolder& install) {
  auto phase = std::make_shared<DownloadPhase>();
  phase->installContext.SetInstallDir(install.path());
  phase->installContext.SetServerUrl(primary.Url(release.BasePath()));
  phase->installContext.primaryHost = primary.hostPort();
  phase->installContext.secondaryHost = primary.hostPort();
  return phase;
}

TEST(DownloadPhaseStall, AWorkerReceivingAFileEndsWithinOneReadOfTheStop) {
  const TestServerClient primary = TestServerClient::FromEnvironment("PRIMARY");
  ASSERT_TRUE(primary.valid()) << "run under with_servers.py";
  ASSERT_TRUE(primary.Reset());
  ServedRelease release("slow", {{"\\slow.bin", std::string(300000, 's')}});
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string slow = release.FilePath("\\slow.bin");
  // 16 KiB/s: the whole file would take 18 s, one read of 10,240 bytes 0.6 s.
  ASSERT_TRUE(primary.SetFaults("{\"" + slow + "\": {\"rate\": 16384}}"));
  ScratchFolder install("download_phase_slow");

  auto phase = PhaseFor(primary, release, install);
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return primary.RequestCount(slow) == 1 && !phase->installThread.load(); }, kTimeoutMs));
  // A few reads in.
  ASSERT_TRUE(WaitUntil([&] { return primary.SentBytes(slow) >= 20480; }, kTimeoutMs));

  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(StopDownloadThreads(*phase)) << "the receiving worker was ended by force";
  const DWORD elapsed = ::GetTickCount() - start;
  EXPECT_LT(elapsed, 2500u) << "one read and the end of the transfer";
  EXPECT_EQ(phase->downloadComplete.load(), 0);
  EXPECT_EQ(primary.RequestCount(slow), 1) << "the stopped worker did not try again";
}

TEST(DownloadPhaseStall, AWorkerBlockedInAStalledTransferIsEndedByForce) {
  const TestServerClient primary = TestServerClient::FromEnvironment("PRIMARY");
  ASSERT_TRUE(primary.valid()) << "run under with_servers.py";
  ASSERT_TRUE(primary.Reset());
  ServedRelease release("stall", {{"\\stalls.bin", "never arrives"}, {"\\other.bin", "arrives"}});
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string stalled = release.FilePath("\\stalls.bin");
  ASSERT_TRUE(primary.SetFaults("{\"" + stalled + "\": {\"stall_after\": 0, \"stall_seconds\": 60}}"));
  ScratchFolder install("download_phase_stall");

  auto phase = PhaseFor(primary, release, install);
  ASSERT_TRUE(StartAnimationThread(phase));
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return primary.RequestCount(release.FilePath("\\other.bin")) == 1; }, kTimeoutMs));
  ASSERT_TRUE(WaitUntil([&] { return primary.RequestCount(stalled) == 1 && !phase->installThread.load(); }, kTimeoutMs));

  const DWORD start = ::GetTickCount();
  EXPECT_TRUE(StopDownloadThreads(*phase)) << "the stalled worker is ended by force";
  const DWORD elapsed = ::GetTickCount() - start;
  // Ended by force after a bounded wait, not waited for until the server's 60 s stall ends.
  EXPECT_LT(elapsed, 30000u) << "the stop took " << elapsed << " ms";
  for (const std::atomic<HANDLE>& slot : phase->workerThreads) EXPECT_EQ(slot.load(), nullptr);
  EXPECT_EQ(phase->animationThread.load(), nullptr);
  EXPECT_EQ(phase->downloadComplete.load(), 0);
  EXPECT_FALSE(ClearJobsAfterStop(*phase, true));
  EXPECT_EQ(phase->installContext.jobs.size(), 2u) << "the list is left alone";

  // The dead worker's reference keeps the phase alive; dropping ours must not free it under it.
  phase.reset();
  // The process goes on: another transfer works, and does not hang.
  ScratchFolder after("download_phase_after");
  std::atomic<bool> fetched{false};
  std::thread fetcher([&] { fetched = FetchToFile(primary.Url(release.FilePath("\\other.bin")), after / "other.bin"); });
  EXPECT_TRUE(WaitUntil([&] { return fetched.load(); }, kTimeoutMs));
  fetcher.join();
  EXPECT_EQ(ReadBytes(after / "other.bin"), "arrives");
}

}  // namespace
