// The download phase against two fault-injecting test servers (with_servers.py starts them as
// "primary" on 127.0.0.1 and "secondary" on 127.0.0.2, both serving the releases that the
// tests publish). The threads are driven directly, without a window.
#include "download/download_phase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetch/http_transfer.h"
#include "download/job_queue.h"
#include "download/manifests.h"
#include "release/url_rules.h"
#include "served_release.h"
#include "support/scratch_folder.h"
#include "support/test_server_client.h"
#include "support/ui_test_support.h"

namespace {

// Generous: these only catch hangs.
constexpr DWORD kPhaseTimeoutMs = 30000;

std::vector<ProductFile> NumberedFiles(int count) {
  std::vector<ProductFile> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({"\\f" + std::to_string(i) + ".bin", std::string(1000 + i, static_cast<char>('a' + i))});
  }
  return files;
}

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The process's CPU time (all threads, kernel and user) in milliseconds.
uint64_t ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) { return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
  return ms(kernel) + ms(user);
}

class DownloadPhaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(primary_.valid() && secondary_.valid()) << "run under with_servers.py with primary and secondary";
    ASSERT_TRUE(primary_.Reset());
    ASSERT_TRUE(secondary_.Reset());
  }

  // Every thread of every phase ends before the next test talks to the servers.
  void TearDown() override {
    for (const std::shared_ptr<DownloadPhase>& phase : phases_) {
      const bool workerEndedByForce = StopDownloadThreads(*phase);
      EXPECT_TRUE(WaitUntil([&] { return phase->installThread.load() == nullptr; }, kPhaseTimeoutMs));
      if (workerEndedByForce) continue;
      std::lock_guard<CriticalSection> guard(phase->installContext.lock);
      phase->installContext.ClearJobs();
    }
  }

  std::shared_ptr<DownloadPhase> NewPhase(const ServedRelease& release) {
    auto phase = std::make_shared<DownloadPhase>();
    InstallContext& context = phase->installContext;
    context.SetInstallDir(install_.path());
    context.SetServerUrl(primary_.Url(release.BasePath()));
    context.primaryHost = primary_.hostPort();
    context.secondaryHost = secondary_.hostPort();
    phases_.push_back(phase);
    return phase;
  }

  std::string StagedPath(const std::string& relativePath) const { return install_.path() + "\\data\\update" + relativePath; }

  // The install thread's work up to the workers, done here so that a test can run each step.
  static void LoadJobs(DownloadPhase& phase) {
    InstallContext& context = phase.installContext;
    const std::string downloadUrl = context.GetServerUrl() + "/r1";
    context.SetDownloadUrl(downloadUrl);
    ASSERT_TRUE(FetchToFile(FileListUrl(downloadUrl), FileListPath(context.GetStagingDir())));
    ASSERT_TRUE(LoadJobList(FileListPath(context.GetStagingDir()), context.jobs, context.lock));
    phase.jobsTotal.store(ClassifyJobs(context.GetInstallDir(), context.GetStagingDir(), context.jobs, context.lock));
  }

  static bool PhaseOver(const DownloadPhase& phase) {
    if (phase.installThread.load()) return false;
    for (const std::atomic<HANDLE>& slot : phase.workerThreads) {
      if (slot.load()) return false;
    }
    return true;
  }
  static bool WaitForPhaseEnd(const DownloadPhase& phase) {
    return WaitUntil([&] { return PhaseOver(phase); }, kPhaseTimeoutMs);
  }

  // While the network fails the window shows its message and the mark stands still.
  static void ExpectNetworkFailureShown(const DownloadPhase& phase) {
    EXPECT_EQ(phase.networkFailed.load(), 1);
    EXPECT_EQ(phase.animationPaused.load(), 1);
    const int32_t standingAngle = phase.spinnerAngle.load();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(phase.spinnerAngle.load(), standingAngle) << "the mark stands still while the network fails";
    EXPECT_EQ(phase.downloadComplete.load(), 0);
  }
  // After the network came back, the phase went on by itself.
  static void ExpectCompletedAfterRecovery(const DownloadPhase& phase) {
    ASSERT_TRUE(WaitForPhaseEnd(phase));
    EXPECT_EQ(phase.downloadComplete.load(), 1);
    EXPECT_EQ(phase.networkFailed.load(), 0);
    EXPECT_EQ(phase.animationPaused.load(), 0);
  }

  const TestServerClient primary_ = TestServerClient::FromEnvironment("PRIMARY");
  const TestServerClient secondary_ = TestServerClient::FromEnvironment("SECONDARY");
  ScratchFolder install_{"download_phase"};
  std::vector<std::shared_ptr<DownloadPhase>> phases_;
};

// Four correct files in the install folder, two in the staging folder, four to download (one
// of them with a wrong copy already installed).
class TenFilesTest : public DownloadPhaseTest {
 protected:
  void SetUp() override {
    DownloadPhaseTest::SetUp();
    ASSERT_TRUE(release_.valid()) << release_.error();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(WriteBytes(install_.path() + files_[i].relativePath, files_[i].bytes));
    for (int i = 4; i < 6; ++i) ASSERT_TRUE(WriteBytes(StagedPath(files_[i].relativePath), files_[i].bytes));
    ASSERT_TRUE(WriteBytes(install_.path() + files_[9].relativePath, "an older copy"));
  }

  const std::vector<ProductFile> files_ = NumberedFiles(10);
  ServedRelease release_{"ten_files", files_};
};

TEST_F(TenFilesTest, DownloadsOnlyTheMissingFilesAndEndsAtExactlyOne) {
  auto phase = NewPhase(release_);
  int requestsBeforeBeginEvent = -1;
  int beginEvents = 0;
  phase->sendBeginInstallEvent = [&] {
    ++beginEvents;
    requestsBeforeBeginEvent = primary_.RequestCount();
  };
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitForPhaseEnd(*phase));

  EXPECT_EQ(beginEvents, 1);
  EXPECT_EQ(requestsBeforeBeginEvent, 0) << "the begin event comes before any download request";
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  EXPECT_EQ(phase->jobsTotal.load(), 4);
  EXPECT_EQ(phase->jobsDone.load(), 4);
  EXPECT_EQ(Bits(phase->progressFraction.load()), Bits(1.0f));
  EXPECT_EQ(phase->networkFailed.load(), 0);
  EXPECT_EQ(phase->animationRunning.load(), 0) << "the worker that finds nothing left stops the mark";
  EXPECT_EQ(primary_.RequestCount(), 2 + 4) << "update.ini, md5.txt and the four missing files";
  for (int i = 0; i < 10; ++i) {
    const ProductFile& file = files_[i];
    EXPECT_EQ(primary_.RequestCount(release_.FilePath(file.relativePath)), i < 6 ? 0 : 1) << file.relativePath;
    EXPECT_EQ(ReadBytes(StagedPath(file.relativePath)), i < 4 ? "<missing>" : file.bytes) << file.relativePath;
  }
  EXPECT_EQ(secondary_.RequestCount(), 0);

  // The window's stop over a finished phase: nothing to end by force, and the list is freed.
  EXPECT_FALSE(StopDownloadThreads(*phase));
  EXPECT_TRUE(ClearJobsAfterStop(*phase, false));
  EXPECT_TRUE(phase->installContext.jobs.empty());
}

TEST_F(TenFilesTest, ProgressMovesOneFileAtATime) {
  auto phase = NewPhase(release_);
  ASSERT_NO_FATAL_FAILURE(LoadJobs(*phase));
  ASSERT_EQ(phase->jobsTotal.load(), 4);

  for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
    ASSERT_TRUE(DownloadOneJob(*phase));
    EXPECT_EQ(Bits(phase->progressFraction.load()), Bits(expected));
  }
  EXPECT_FALSE(DownloadOneJob(*phase)) << "nothing left to take";
  EXPECT_EQ(phase->progressFraction.load(), 1.0f);
  EXPECT_EQ(phase->networkFailed.load(), 0);
}

TEST_F(DownloadPhaseTest, ProgressNeverFallsAndEndsAtExactlyOne) {
  // Many tiny files: the three workers finish files close together and keep crossing each other
  // between counting a file and storing its fraction.
  constexpr int kFiles = 300;
  std::vector<ProductFile> files;
  for (int i = 0; i < kFiles; ++i) files.push_back({"\\t" + std::to_string(i) + ".txt", std::to_string(i)});
  ServedRelease release("tiny_files", files);
  ASSERT_TRUE(release.valid()) << release.error();
  auto phase = NewPhase(release);

  std::atomic<bool> sampling{true};
  std::vector<std::pair<float, float>> falls;  // the value before and after each fall seen
  std::thread sampler([&] {
    float last = 0.0f;
    while (sampling.load()) {
      const float now = phase->progressFraction.load();
      if (now < last && falls.size() < 10) falls.emplace_back(last, now);
      last = now;
      std::this_thread::yield();
    }
  });
  // The list's lock is busy now and then, as while another worker takes or returns a job: the
  // workers that finished a file meanwhile queue for it together.
  std::thread busyList([&] {
    while (sampling.load()) {
      {
        std::lock_guard<CriticalSection> guard(phase->installContext.lock);
        ::Sleep(5);
      }
      ::Sleep(1);
    }
  });
  ASSERT_TRUE(StartInstallThread(phase));
  const bool ended = WaitForPhaseEnd(*phase);
  sampling = false;
  sampler.join();
  busyList.join();
  ASSERT_TRUE(ended);

  EXPECT_EQ(phase->jobsDone.load(), kFiles);
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  for (const auto& fall : falls) ADD_FAILURE() << "the fraction fell from " << fall.first << " to " << fall.second;
  EXPECT_EQ(Bits(phase->progressFraction.load()), Bits(1.0f)) << phase->progressFraction.load();
}

// An idle worker waits for the list to change, with a short safety net (250 ms) in case a signal
// is missed; that net would hide a missing signal. Here the waiter waits far longer, so it wakes
// in time only through the signal of a job handed back or of the last file finished.
TEST_F(DownloadPhaseTest, AnIdleWorkerIsWokenAtOnceByAJobHandedBackAndByTheLastFile) {
  struct Case {
    const char* name;
    bool failOnce;  // the file's first answer is 503
    std::function<void(DownloadPhase&)> act;
  } cases[] = {
      {"a failed job handed back", true, [](DownloadPhase& p) { EXPECT_FALSE(DownloadOneJob(p)); }},
      {"the last file finished", false, [](DownloadPhase& p) {
         WorkerLoop(p);
         EXPECT_EQ(p.downloadComplete.load(), 1);
       }},
  };
  constexpr DWORD kWaiterMs = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServedRelease release(std::string("wake_") + (c.failOnce ? "handed_back" : "last_file"), {{"\\a.bin", "a"}});
    ASSERT_TRUE(release.valid()) << release.error();
    const std::string faults = "{\"" + release.FilePath("\\a.bin") + "\": {\"status\": 503, \"times\": 1}}";
    ASSERT_TRUE(primary_.SetFaults(c.failOnce ? faults : "{}"));
    auto phase = NewPhase(release);
    ASSERT_NO_FATAL_FAILURE(LoadJobs(*phase));

    std::atomic<DWORD> wokeAt{0};
    std::thread waiter([&] {
      phase->WaitForListChange(kWaiterMs);
      wokeAt = ::GetTickCount();
    });
    const DWORD actStart = ::GetTickCount();
    c.act(*phase);
    const DWORD actEnd = ::GetTickCount();
    waiter.join();
    EXPECT_GE(static_cast<int32_t>(wokeAt.load() - actStart), 0) << "woken before anything happened";
    const int32_t wakeMs = static_cast<int32_t>(wokeAt.load() - actEnd);
    EXPECT_LT(wakeMs, 1000) << "the idle worker woke " << wakeMs << " ms after the step";
  }
}

TEST_F(DownloadPhaseTest, ASizeZeroEntryIsInPlaceWithoutARequest) {
  ServedRelease release("size_zero", {{"\\empty.txt", ""}, {"\\a.bin", "content"}});
  ASSERT_TRUE(release.valid()) << release.error();
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitForPhaseEnd(*phase));

  EXPECT_EQ(phase->downloadComplete.load(), 1);
  EXPECT_EQ(phase->jobsTotal.load(), 1);
  EXPECT_EQ(primary_.RequestCount(release.FilePath("\\empty.txt")), 0);
  EXPECT_FALSE(FileExists(install_ / "empty.txt"));
  std::lock_guard<CriticalSection> guard(phase->installContext.lock);
  ASSERT_EQ(phase->installContext.jobs.size(), 2u);
  for (const DownloadJob* job : phase->installContext.jobs) {
    EXPECT_EQ(job->state, job->relativePath == "\\empty.txt" ? InPlace : Staged) << job->relativePath;
  }
}

// One file, served with wrong bytes until the test says otherwise.
class WrongBytesTest : public DownloadPhaseTest {
 protected:
  void SetUp() override {
    DownloadPhaseTest::SetUp();
    ASSERT_TRUE(release_.valid()) << release_.error();
    ASSERT_TRUE(primary_.SetFaults("{\"" + path_ + "\": {\"body\": \"wrong content\"}}"));
  }

  ServedRelease release_{"wrong_bytes", {{"\\a.bin", "the right content"}}};
  const std::string path_ = release_.FilePath("\\a.bin");
};

TEST_F(WrongBytesTest, AreFetchedAgainUntilTheyMatch) {
  auto phase = NewPhase(release_);
  ASSERT_TRUE(StartAnimationThread(phase));
  ASSERT_TRUE(StartInstallThread(phase));

  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount(path_) >= 2; }, kPhaseTimeoutMs));
  ExpectNetworkFailureShown(*phase);

  ASSERT_TRUE(primary_.SetFaults("{}"));
  ExpectCompletedAfterRecovery(*phase);
  EXPECT_EQ(ReadBytes(StagedPath("\\a.bin")), "the right content");
  EXPECT_EQ(phase->jobsDone.load(), 1);
  EXPECT_TRUE(WaitUntil([&] { return phase->animationThread.load() == nullptr; }, kPhaseTimeoutMs))
      << "the finished download ends the animation";
}

TEST_F(WrongBytesTest, ThatNeverMatchAreRetriedGentlyUntilTheStop) {
  auto phase = NewPhase(release_);
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount(path_) >= 1; }, kPhaseTimeoutMs));

  // Three workers, each pausing 0.5 s, 1 s, 2 s, 4 s ... after its failures: at most a dozen
  // tries in three seconds, where retrying at once would make hundreds.
  const int requestsBefore = primary_.RequestCount(path_);
  const uint64_t cpuBefore = ProcessCpuMs();
  WaitUntil([] { return false; }, 3000);
  const int requests = primary_.RequestCount(path_) - requestsBefore;
  const uint64_t cpuMs = ProcessCpuMs() - cpuBefore;
  EXPECT_LE(requests, 15);
  EXPECT_LT(cpuMs, 750u) << "CPU time used in 3 s of retrying";
  EXPECT_EQ(phase->downloadComplete.load(), 0);
  EXPECT_EQ(phase->networkFailed.load(), 1);
  EXPECT_EQ(phase->jobsDone.load(), 0);

  // Right after a try its worker starts a pause of at least 2 s by now; the others are pausing
  // or idle. The stop ends them all at once.
  const int seen = primary_.RequestCount(path_);
  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount(path_) > seen; }, kPhaseTimeoutMs));
  const DWORD stopStart = ::GetTickCount();
  EXPECT_FALSE(StopDownloadThreads(*phase)) << "no worker had to be ended by force";
  EXPECT_LT(::GetTickCount() - stopStart, 1500u);
  EXPECT_FALSE(ClearJobsAfterStop(*phase, false)) << "an incomplete download keeps its list";
  EXPECT_EQ(phase->installContext.jobs.size(), 1u);
}

// Each wrong copy is deleted as soon as it failed: between two tries nothing unverified waits
// under the file's name.
TEST_F(WrongBytesTest, AreDeletedAsSoonAsTheyFail) {
  auto phase = NewPhase(release_);
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount(path_) >= 2; }, kPhaseTimeoutMs));
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(StagedPath("\\a.bin")); }, kPhaseTimeoutMs));
  EXPECT_EQ(phase->jobsDone.load(), 0);
}

// About 1 MiB of gzip that decodes to 100 MiB, for a file listed with 17 bytes: each fetch stops
// at the listed size, counted after decoding, and leaves nothing on disk.
TEST_F(WrongBytesTest, ACompressedAnswerDecodingPastTheListedSizeStopsThere) {
  ASSERT_TRUE(primary_.SetFaults("{\"" + path_ + "\": {\"generate\": 104857600, \"gzip\": true}}"));
  auto phase = NewPhase(release_);
  phase->installContext.acceptGzip = true;
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount(path_) >= 2; }, kPhaseTimeoutMs));
  EXPECT_EQ(phase->networkFailed.load(), 1);
  EXPECT_NE(primary_.RequestHead(path_).find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos);
  // Between two tries (the pause after a failure is 500 ms or more) nothing is on disk; only a
  // fetch under way has a file open.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(StagedPath("\\a.bin")); }, kPhaseTimeoutMs));
  EXPECT_EQ(phase->jobsDone.load(), 0);
}

TEST_F(DownloadPhaseTest, AFileThatKeepsFailingDoesNotHoldUpTheFilesBehindIt) {
  // The failing file comes first in the list: while its worker pauses, the other workers must go
  // on with the rest instead of taking the failed file in turn.
  const std::vector<ProductFile> files = {{"\\first.bin", "first"}, {"\\b.bin", "b"}, {"\\c.bin", "c"},
                                          {"\\d.bin", "d"}, {"\\e.bin", "e"}, {"\\f.bin", "f"}};
  ServedRelease release("failing_first", files);
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string failing = release.FilePath("\\first.bin");
  ASSERT_TRUE(primary_.SetFaults("{\"" + failing + "\": {\"status\": 503}}"));
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartInstallThread(phase));

  EXPECT_TRUE(WaitUntil([&] { return phase->jobsDone.load() == 5; }, kPhaseTimeoutMs))
      << "files behind the failing one staged: " << phase->jobsDone.load() << " of 5";
  EXPECT_EQ(phase->downloadComplete.load(), 0);
  ASSERT_TRUE(primary_.SetFaults("{}"));
  ExpectCompletedAfterRecovery(*phase);
  EXPECT_EQ(ReadBytes(StagedPath("\\first.bin")), "first");
}

TEST_F(DownloadPhaseTest, EveryFileAlreadyCorrectStartsNoWorker) {
  const std::vector<ProductFile> files = NumberedFiles(3);
  ServedRelease release("all_installed", files);
  ASSERT_TRUE(release.valid()) << release.error();
  for (const ProductFile& file : files) ASSERT_TRUE(WriteBytes(install_.path() + file.relativePath, file.bytes));
  auto phase = NewPhase(release);
  // A worker started with nothing to do would end at once, so the slots are watched all along.
  std::atomic<bool> watching{true};
  std::atomic<bool> slotFilled{false};
  std::thread watcher([&] {
    while (watching.load()) {
      for (const std::atomic<HANDLE>& slot : phase->workerThreads) {
        if (slot.load()) slotFilled = true;
      }
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(StartAnimationThread(phase));
  ASSERT_TRUE(StartInstallThread(phase));
  const bool ended = WaitForPhaseEnd(*phase);
  watching = false;
  watcher.join();
  ASSERT_TRUE(ended);

  EXPECT_FALSE(slotFilled.load()) << "a worker slot held a thread";
  // A worker that ran would also have found the list settled and stopped the mark.
  EXPECT_EQ(phase->animationRunning.load(), 1) << "a worker declared the download finished";
  EXPECT_EQ(phase->jobsTotal.load(), 0);
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  EXPECT_EQ(phase->progressFraction.load(), 0.0f) << "no file counted, the percentage stays at 0";
  EXPECT_EQ(primary_.RequestCount(), 2) << "update.ini and md5.txt only";
  // Nothing stops the mark but the window: the stop ends it at once.
  EXPECT_NE(phase->animationThread.load(), nullptr);
  const DWORD stopStart = ::GetTickCount();
  EXPECT_FALSE(StopDownloadThreads(*phase));
  EXPECT_LT(::GetTickCount() - stopStart, 1500u);
  EXPECT_EQ(phase->animationThread.load(), nullptr);
  EXPECT_TRUE(ClearJobsAfterStop(*phase, false));
}

// Paths no publisher writes (here one file twice, in two letter cases): the whole list is refused
// like an unreachable md5.txt, and the next cycle asks the other host.
TEST_F(DownloadPhaseTest, AListThePublisherWouldRefuseIsRefusedWhole) {
  ServedRelease release("refused_list", {{"\\a.bin", "x"}});
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string faults = "{\"" + release.BasePath() + R"(/r1/md5.txt": {"body":
      "9dd4e461268c8034f5c8564e155c67a6\t0000000000000001\t\\a.bin\r\n9dd4e461268c8034f5c8564e155c67a6\t0000000000000001\t\\A.BIN\r\n"}})";
  ASSERT_TRUE(primary_.SetFaults(faults));
  ASSERT_TRUE(secondary_.SetFaults(faults));
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartAnimationThread(phase));
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitUntil([&] { return secondary_.RequestCount(release.BasePath() + "/r1/md5.txt") >= 1; },
                        kPhaseTimeoutMs));
  // Fetching the list cleared the failure for a moment; its refusal raises it again.
  ASSERT_TRUE(WaitUntil([&] { return phase->networkFailed.load() == 1; }, kPhaseTimeoutMs));
  ExpectNetworkFailureShown(*phase);
  EXPECT_EQ(phase->jobsTotal.load(), 0);
  EXPECT_EQ(primary_.RequestCount(release.FilePath("\\a.bin")) + secondary_.RequestCount(release.FilePath("\\a.bin")), 0);
}

TEST_F(DownloadPhaseTest, ThePrimaryHostDownMovesEverythingToTheSecondary) {
  ServedRelease release("primary_down", NumberedFiles(3));
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string updateIni = release.BasePath() + "/update.ini";
  ASSERT_TRUE(primary_.SetFaults("{\"" + updateIni + "\": {\"status\": 503}}"));
  // One md5.txt failure on the secondary host fails the first cycle after its update.ini.
  ASSERT_TRUE(secondary_.SetFaults("{\"" + release.BasePath() + "/r1/md5.txt\": {\"status\": 503, \"times\": 1}}"));
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartInstallThread(phase));
  ASSERT_TRUE(WaitForPhaseEnd(*phase));

  EXPECT_EQ(phase->downloadComplete.load(), 1);
  EXPECT_EQ(phase->installContext.GetServerUrl(), secondary_.Url(release.BasePath()));
  EXPECT_EQ(primary_.RequestCount(), 1) << "only the first update.ini goes to the primary host";
  EXPECT_EQ(secondary_.RequestCount(updateIni), 2) << "the second cycle starts on the secondary host";
  EXPECT_EQ(secondary_.RequestCount(release.BasePath() + "/r1/md5.txt"), 2);
  EXPECT_EQ(secondary_.RequestCount(), 2 + 2 + 3);
  EXPECT_EQ(phase->networkFailed.load(), 0);
}

TEST_F(DownloadPhaseTest, BothHostsDownThenThePrimaryBackCompletesByItself) {
  ServedRelease release("both_down", NumberedFiles(2));
  ASSERT_TRUE(release.valid()) << release.error();
  const std::string down = "{\"" + release.BasePath() + "/update.ini\": {\"status\": 503}}";
  ASSERT_TRUE(primary_.SetFaults(down));
  ASSERT_TRUE(secondary_.SetFaults(down));
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartAnimationThread(phase));
  ASSERT_TRUE(StartInstallThread(phase));

  ASSERT_TRUE(WaitUntil([&] { return primary_.RequestCount() >= 2; }, kPhaseTimeoutMs)) << "a second cycle";
  ExpectNetworkFailureShown(*phase);

  ASSERT_TRUE(primary_.SetFaults("{}"));
  ExpectCompletedAfterRecovery(*phase);
  EXPECT_EQ(phase->installContext.GetServerUrl(), primary_.Url(release.BasePath()));
}

TEST_F(DownloadPhaseTest, FiveFilesStartExactlyThreeWorkersAndTheInstallThreadEnds) {
  const std::vector<ProductFile> files = NumberedFiles(5);
  ServedRelease release("five_files", files);
  ASSERT_TRUE(release.valid()) << release.error();
  // Each file's first answer stalls a second and breaks off, so the workers are seen at work.
  std::string faults = "{";
  for (const ProductFile& file : files) {
    if (faults.size() > 1) faults += ", ";
    faults += "\"" + release.FilePath(file.relativePath) + "\": {\"stall_after\": 0, \"stall_seconds\": 1, \"times\": 1}";
  }
  ASSERT_TRUE(primary_.SetFaults(faults + "}"));
  auto phase = NewPhase(release);
  ASSERT_TRUE(StartInstallThread(phase));

  ASSERT_TRUE(WaitUntil([&] { return phase->installThread.load() == nullptr; }, kPhaseTimeoutMs));
  for (const std::atomic<HANDLE>& slot : phase->workerThreads) EXPECT_NE(slot.load(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return primary_.RequestCount() == 2 + 3; }, kPhaseTimeoutMs))
      << "three workers take the first three files";

  ASSERT_TRUE(WaitForPhaseEnd(*phase));
  EXPECT_EQ(phase->downloadComplete.load(), 1);
  for (const ProductFile& file : files) EXPECT_EQ(ReadBytes(StagedPath(file.relativePath)), file.bytes);
}

TEST_F(DownloadPhaseTest, ASecondStartWhileTheInstallThreadRunsStartsNothing) {
  ServedRelease release("second_start", NumberedFiles(1));
  ASSERT_TRUE(release.valid()) << release.error();
  auto phase = NewPhase(release);
  UniqueKernelHandle letGo(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> beginEvents{0};
  phase->sendBeginInstallEvent = [&] {
    ++beginEvents;
    ::WaitForSingleObject(letGo.get(), kPhaseTimeoutMs);
  };
  ASSERT_TRUE(StartInstallThread(phase));
  EXPECT_FALSE(StartInstallThread(phase));
  ::SetEvent(letGo.get());
  ASSERT_TRUE(WaitForPhaseEnd(*phase));
  EXPECT_EQ(beginEvents.load(), 1);
  EXPECT_EQ(primary_.RequestCount(release.BasePath() + "/update.ini"), 1);
  EXPECT_EQ(phase->downloadComplete.load(), 1);
}

TEST_F(DownloadPhaseTest, AThreadThatEndsAtOnceStillClearsItsHandle) {
  auto phase = std::make_shared<DownloadPhase>();
  phases_.push_back(phase);
  phase->animationRunning.store(0);
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(StartAnimationThread(phase)) << round;
    ASSERT_TRUE(WaitUntil([&] { return phase->animationThread.load() == nullptr; }, kPhaseTimeoutMs)) << round;
  }
}

TEST(PhaseWaits, EachWaitEndsAtOnceOnItsSignalsAndOnlyOnThem) {
  struct Case {
    const char* name;
    std::function<void(DownloadPhase&)> wait;  // a wait far longer than the test
    std::function<void(DownloadPhase&)> wake;
    bool wakes;
  };
  const Case cases[] = {
      {"stop ends WaitForStop", [](DownloadPhase& p) { p.WaitForStop(60000); }, &DownloadPhase::RequestStop, true},
      {"stop ends WaitForListChange", [](DownloadPhase& p) { p.WaitForListChange(60000); }, &DownloadPhase::RequestStop, true},
      {"a list change ends WaitForListChange", [](DownloadPhase& p) { p.WaitForListChange(60000); },
       &DownloadPhase::SignalListChanged, true},
      {"stop ends WaitBeforeRetry", [](DownloadPhase& p) { p.WaitBeforeRetry(60000); }, &DownloadPhase::RequestStop, true},
      {"the finished download ends WaitBeforeRetry", [](DownloadPhase& p) { p.WaitBeforeRetry(60000); },
       &DownloadPhase::SignalDownloadFinished, true},
      {"a list change does not cut a retry pause short", [](DownloadPhase& p) { p.WaitBeforeRetry(60000); },
       &DownloadPhase::SignalListChanged, false},
      {"a list change does not end WaitForStop", [](DownloadPhase& p) { p.WaitForStop(60000); },
       &DownloadPhase::SignalListChanged, false},
  };
  for (const Case& c : cases) {
    DownloadPhase phase;
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      c.wait(phase);
      ended = true;
    });
    c.wake(phase);
    EXPECT_EQ(WaitUntil([&] { return ended.load(); }, c.wakes ? 10000 : 300), c.wakes) << c.name;
    if (!ended) phase.RequestStop();
    waiter.join();
  }
}

TEST(NetworkFailure, TwoThreadsFailingTogetherPauseTheMarkOnce) {
  auto phase = std::make_shared<DownloadPhase>();
  ASSERT_TRUE(StartAnimationThread(phase));
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> winners{0};
    auto fail = [&] {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      if (RaiseNetworkFailure(*phase)) ++winners;
    };
    std::thread first(fail);
    std::thread second(fail);
    first.join();
    second.join();
    EXPECT_EQ(winners.load(), 1) << round;
    EXPECT_EQ(phase->networkFailed.load(), 1);
    EXPECT_EQ(phase->animationPaused.load(), 1);
    if (round == 0) {
      const int32_t standing = phase->spinnerAngle.load();
      WaitUntil([] { return false; }, 300);
      EXPECT_EQ(phase->spinnerAngle.load(), standing);
    }
    // One success is enough to turn the mark again.
    EXPECT_TRUE(ClearNetworkFailure(*phase));
    EXPECT_FALSE(ClearNetworkFailure(*phase));
    EXPECT_EQ(phase->animationPaused.load(), 0);
  }
  const int32_t angle = phase->spinnerAngle.load();
  EXPECT_TRUE(WaitUntil([&] { return phase->spinnerAngle.load() != angle; }, 5000));
  EXPECT_EQ(phase->spinnerAngle.load() % 15, 0);
  EXPECT_FALSE(StopDownloadThreads(*phase));
}

TEST(NetworkFailure, ARaiseAndAClearCrossingEachOtherLeaveThePauseMatchingTheFlag) {
  DownloadPhase phase;
  // One thread fails, the other succeeds right after; each round starts only once the mark
  // turns again. A pause left behind by the crossing would stall the rounds.
  constexpr int kRounds = 2000;
  std::atomic<bool> stuck{false};
  auto waitFor = [&](const std::function<bool()>& condition) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
      if (stuck.load() || ::GetTickCount() - start > 5000) return stuck = true, false;
      std::this_thread::yield();
    }
    return true;
  };
  std::thread failing([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!waitFor([&] { return phase.networkFailed.load() == 0 && phase.animationPaused.load() == 0; })) return;
      RaiseNetworkFailure(phase);
    }
  });
  std::thread succeeding([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!waitFor([&] { return phase.networkFailed.load() == 1; })) return;
      ClearNetworkFailure(phase);
    }
  });
  failing.join();
  succeeding.join();
  EXPECT_FALSE(stuck.load()) << "networkFailed " << phase.networkFailed.load() << ", animationPaused "
                             << phase.animationPaused.load();
  EXPECT_EQ(phase.animationPaused.load(), phase.networkFailed.load());
}

}  // namespace
