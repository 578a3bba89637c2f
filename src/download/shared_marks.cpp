#include "download/shared_marks.h"

namespace {

// Called by the thread whose exchange changed the flag. Re-reading the flag after the store
// keeps a raise and a clear that cross each other from leaving the pause set while the network
// is fine (or cleared while it is not): whichever thread stores last has seen the last change.
void FollowFailureMark(const std::atomic<int32_t>& failed, std::atomic<int32_t>& paused) {
  for (;;) {
    const int32_t seen = failed.load();
    paused.store(seen);
    if (failed.load() == seen) return;
  }
}

bool ChangeFailureMark(std::atomic<int32_t>& failed, std::atomic<int32_t>& paused, int32_t from, int32_t to) {
  if (!failed.compare_exchange_strong(from, to)) return false;
  FollowFailureMark(failed, paused);
  return true;
}

}  // namespace

void RaiseProgress(std::atomic<float>& progress, float fraction) {
  float stored = progress.load();
  while (stored < fraction && !progress.compare_exchange_weak(stored, fraction)) {
  }
}

bool RaiseFailureMark(std::atomic<int32_t>& failed, std::atomic<int32_t>& paused) {
  return ChangeFailureMark(failed, paused, 0, 1);
}

bool ClearFailureMark(std::atomic<int32_t>& failed, std::atomic<int32_t>& paused) {
  return ChangeFailureMark(failed, paused, 1, 0);
}
