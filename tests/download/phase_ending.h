// Ending download phases that tests started: every thread of a phase ends before the next test
// talks to the servers, and the job list is freed unless a worker had to be ended by force.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "download/download_phase.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

constexpr DWORD kPhaseEndTimeoutMs = 30000;

inline bool PhaseThreadsEnded(const DownloadPhase& phase) {
  if (phase.installThread.load()) return false;
  for (const std::atomic<HANDLE>& slot : phase.workerThreads) {
    if (slot.load()) return false;
  }
  return true;
}

inline void EndPhase(DownloadPhase& phase) {
  const bool workerEndedByForce = StopDownloadThreads(phase);
  EXPECT_TRUE(WaitUntil([&] { return phase.installThread.load() == nullptr; }, kPhaseEndTimeoutMs));
  if (workerEndedByForce) return;
  std::lock_guard<CriticalSection> guard(phase.installContext.lock);
  phase.installContext.ClearJobs();
}

// A table test of the download phase against with_servers.py's primary and secondary test
// servers: their records are cleared before each case, and the case's phase is ended after it.
template <typename Case>
class TwoHostPhaseTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(primary_.valid() && secondary_.valid()) << "run under with_servers.py with primary and secondary";
    ASSERT_TRUE(primary_.Reset());
    ASSERT_TRUE(secondary_.Reset());
  }
  void TearDown() override {
    if (phase_) EndPhase(*phase_);
  }

  const TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  const TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  std::shared_ptr<DownloadPhase> phase_;
};
