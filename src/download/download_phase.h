// The download phase: the state the window shares with the install thread, the animation thread
// and the three download workers, and the operations that start and stop them.
//
// The window owns a DownloadPhase through a shared pointer and every thread it starts holds
// another, so whatever a thread touches stays alive until the last of them has ended, even when
// the window object is gone first. The shared fields are 32-bit atomics; `networkFailed` changes
// only by compare-and-exchange and `jobsDone` only by atomic increment. A handle field is the sign
// that its thread is alive, and whoever clears the field closes the handle: the thread itself when
// it ends, or StopDownloadThreads, which takes the handle out with an atomic exchange first.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "download/install_context.h"
#include "framework/handle.h"

class DownloadPhase {
 public:
  DownloadPhase();
  ~DownloadPhase();
  DownloadPhase(const DownloadPhase&) = delete;
  DownloadPhase& operator=(const DownloadPhase&) = delete;

  InstallContext installContext;

  std::atomic<float> progressFraction{0.0f};   // jobsDone / jobsTotal, written by the workers
  std::atomic<int32_t> networkFailed{0};       // 1 while the last network step failed
  std::atomic<int32_t> spinnerAngle{0};        // degrees, turned by the animation thread
  std::atomic<HANDLE> animationThread{nullptr};
  std::atomic<int32_t> animationRunning{1};
  std::atomic<HANDLE> workerThreads[3] = {};
  std::atomic<int32_t> keepRunning{1};
  std::atomic<uint32_t> installStartTick{0};
  std::atomic<int32_t> downloadComplete{0};
  std::atomic<int32_t> jobsTotal{0};
  std::atomic<int32_t> jobsDone{0};
  std::atomic<HANDLE> installThread{nullptr};

  // The window whose spinner rectangle the animation thread invalidates; null for none.
  std::atomic<HWND> window{nullptr};
  // Sends the begin-install report; called by the install thread before anything else. Set
  // before the install thread starts; may be empty.
  std::function<void()> sendBeginInstallEvent;

  // Clears keepRunning and animationRunning and wakes every wait of the phase at once. Any
  // thread; idempotent.
  void RequestStop();
  // True once RequestStop was called.
  bool StopRequested() const;
  // Waits up to timeoutMs or until RequestStop; true when the stop came first.
  bool WaitForStop(DWORD timeoutMs) const;
  // The flag RequestStop sets, for transfers to look at between reads; lives as long as the phase.
  const std::atomic<bool>& StopFlag() const { return stopRequested_; }

  // Failed steps, kept for a silent install's last line: `what` tells the step and its cause.
  // A lasting failure (a local file that cannot be written: no retry mends it) is also kept
  // apart, the first one only, and ends a silent install at once; the window keeps retrying.
  // Any thread; the getters give "" when there was none. Read them before the threads are
  // stopped: a thread ended by force may hold their lock.
  void NoteFailure(const std::string& what, bool lasting);
  std::string LastFailure() const;
  std::string LastingFailure() const;

  // Set while the network fails: the animation thread then neither turns the mark nor repaints.
  std::atomic<int32_t> animationPaused{0};

  // Wakes idle workers: a job went back to Pending, or the phase ended.
  void SignalListChanged();
  // An idle worker's wait: until SignalListChanged, RequestStop or timeoutMs.
  void WaitForListChange(DWORD timeoutMs) const;

  // Marks the download as finished for the workers still pausing after a failure, so the last
  // of them ends now rather than after its pause. Any thread.
  void SignalDownloadFinished();
  // A failed worker's pause: until RequestStop, SignalDownloadFinished or timeoutMs.
  void WaitBeforeRetry(DWORD timeoutMs) const;

 private:
  // Set before stopEvent_ is signalled: whoever wakes on the event finds it set. The flag is for
  // checks that must not block or enter the kernel, the event for every wait.
  std::atomic<bool> stopRequested_{false};
  UniqueKernelHandle stopEvent_;
  UniqueKernelHandle listChangedEvent_;
  UniqueKernelHandle finishedEvent_;
  mutable std::mutex failureLock_;
  std::string lastFailure_;
  std::string lastingFailure_;
};

// Raising and clearing the network failure: the flag changes by compare-and-exchange, and only
// the thread whose exchange succeeded pauses or resumes the animation. True for that thread.
// Any thread.
bool RaiseNetworkFailure(DownloadPhase& phase);
bool ClearNetworkFailure(DownloadPhase& phase);

// Start the thread unless its handle field is already set (then nothing happens and false is
// returned). Each thread holds a reference to the phase until it ends. User-interface thread.
bool StartAnimationThread(const std::shared_ptr<DownloadPhase>& phase);
bool StartInstallThread(const std::shared_ptr<DownloadPhase>& phase);

// The thread-stopping half of the window's destruction, in order: the animation thread (stopped
// and waited for up to 1,000 ms, then ended by force), each worker slot that holds a handle
// (stopped and waited for up to 5,000 ms each, then ended by force); the install thread is told
// to stop and not waited for. A worker that is receiving ends within one read; only one whose
// read waits on a silent server is ended by force. Returns true when a thread had to be ended
// by force: it may have died holding a lock of the list, the heap or WinINet, so the caller must
// leave the job list alone and run no teardown that could need such a lock. User-interface
// thread.
bool StopDownloadThreads(DownloadPhase& phase);

// The last step of the stop for the job list: frees it under the lock, unless a thread was ended
// by force (it may have died holding the lock) or the download did not complete. True when it
// freed the list. User-interface thread, after StopDownloadThreads.
bool ClearJobsAfterStop(DownloadPhase& phase, bool threadEndedByForce);

// Thread bodies, exposed for the tests; the argument is a heap-allocated
// std::shared_ptr<DownloadPhase>, which the thread deletes when it ends.
unsigned __stdcall InstallThread(void* phase);
unsigned __stdcall AnimationThread(void* phase);

// One worker step: takes the first Pending job, fetches it into the staging folder and verifies
// it; true when the file is staged (progressFraction then counts it). False when there was no
// job to take or the fetch or verification failed (the job is Pending again). Blocks for the
// transfer.
bool DownloadOneJob(DownloadPhase& phase);
// A worker's loop: runs DownloadOneJob until nothing is left (then downloadComplete is 1) or the
// stop. After a failure it pauses (500 ms, growing to 5 s) with the failed job still its own and
// then hands it back, so the other workers go on with the jobs behind it meanwhile; with nothing
// to take it waits for the list to change. Both waits end at once on RequestStop.
void WorkerLoop(DownloadPhase& phase);
