// The workers' shared marks hammered from several threads at once. Built apart with
// ThreadSanitizer (see CMakeLists.txt beside it), so a plain read-modify-write of a mark is
// reported as a data race; the checks below catch a lost update even when every access is atomic.
// Plain C++ rather than GoogleTest: the host's GoogleTest is built without ThreadSanitizer.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "download/shared_marks.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

int failures = 0;

void Fail(const char* what, int round) {
  std::fprintf(stderr, "FAILED in round %d: %s\n", round, what);
  ++failures;
}

// Runs body(thread index) on kThreads threads released together, so their work overlaps.
void RunTogether(const std::function<void(int)>& body) {
  std::mutex lock;
  std::condition_variable released;
  bool go = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      {
        std::unique_lock<std::mutex> guard(lock);
        released.wait(guard, [&] { return go; });
      }
      body(t);
    });
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    go = true;
  }
  released.notify_all();
  for (std::thread& thread : threads) thread.join();
}

// The workers' own pattern: count a file, then raise the fraction that count gives. Right after
// its own raise a worker must find at least its own fraction stored (a smaller one means another
// worker's stale store went over it), and the last count's 1.0 must be what stays.
void ProgressNeverMovesBack() {
  constexpr int kFiles = 2000;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<float> progress{0.0f};
    std::atomic<int32_t> done{0};
    std::atomic<bool> movedBack{false};
    RunTogether([&](int) {
      for (;;) {
        const int32_t counted = done.fetch_add(1) + 1;
        if (counted > kFiles) return;
        const float fraction = static_cast<float>(counted) / kFiles;
        RaiseProgress(progress, fraction);
        if (progress.load() < fraction) movedBack.store(true);
      }
    });
    if (movedBack.load()) Fail("a worker found a smaller fraction stored after its own raise", round);
    if (progress.load() != 1.0f) Fail("the last file's 1.0 did not stay", round);
    if (failures) return;
  }
}

// Threads raise and clear the failure mark at once. Exactly one thread wins each change, so the
// raises won minus the clears won is the flag itself; once all are done the pause must follow it.
// The threads share one budget of tries, so they run out together and their last changes cross,
// which is where a pause that does not follow the flag would be left behind.
void FailureMarkFollowsItsChanges() {
  constexpr int32_t kTries = 4000;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int32_t> failed{0};
    std::atomic<int32_t> paused{0};
    std::atomic<int32_t> raisesWon{0};
    std::atomic<int32_t> clearsWon{0};
    std::atomic<int32_t> tries{0};
    RunTogether([&](int t) {
      for (int i = t; tries.fetch_add(1) < kTries; ++i) {
        if (i % 2 == 0) {
          if (RaiseFailureMark(failed, paused)) raisesWon.fetch_add(1);
        } else {
          if (ClearFailureMark(failed, paused)) clearsWon.fetch_add(1);
        }
      }
    });
    const int32_t flag = failed.load();
    if (flag != 0 && flag != 1) Fail("the flag left 0 and 1", round);
    if (raisesWon.load() - clearsWon.load() != flag) Fail("a change was won by two threads", round);
    if (paused.load() != flag) Fail("the pause does not follow the flag", round);
    if (failures) return;
  }
}

}  // namespace

int main() {
  ProgressNeverMovesBack();
  FailureMarkFollowsItsChanges();
  if (failures) return 1;
  std::puts("shared marks: all rounds held");
  return 0;
}
