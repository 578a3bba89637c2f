// What the check between two reads costs: a wait with no time-out on an unsignalled event (what
// the transfer did) against a load of an atomic flag (what it does), `count` times each, on
// `threads` threads at once, as the three workers do. Wall-clock time, best of three.
//
//   stop_check_speed.exe <count per thread> <threads>
//
// Prints "event_wait_s <s> atomic_load_s <s>".
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

template <typename Check>
double TimeOnThreads(int threads, long count, Check check) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([count, &check] {
      for (long i = 0; i < count; ++i) {
        if (check()) return;
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 42000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 3;
  const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> flag{false};
  double waits = 1e9, loads = 1e9;
  for (int run = 0; run < 3; ++run) {
    waits = std::min(waits, TimeOnThreads(threads, count, [event] { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }));
    loads = std::min(loads, TimeOnThreads(threads, count, [&flag] { return flag.load(); }));
  }
  ::CloseHandle(event);
  std::printf("event_wait_s %.4f atomic_load_s %.6f\n", waits, loads);
  return 0;
}
