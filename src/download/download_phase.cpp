#include "download/download_phase.h"

#include <process.h>

#include <mutex>

#include "download/download_log.h"
#include "download/file_failure_rules.h"
#include "fetch/http_transfer.h"
#include "log/install_log.h"
#include "download/job_queue.h"
#include "release/fetch_limits.h"
#include "release/job_list_format.h"
#include "download/job_queue_rules.h"
#include "download/shared_marks.h"
#include "text/log_text.h"
#include "download/manifests.h"
#include "download/patch_job.h"
#include "download/signed_release.h"
#include "release/url_rules.h"

namespace {

using PhaseRef = std::shared_ptr<DownloadPhase>;

constexpr RECT kSpinnerRect = {175, 0, 425, 250};
constexpr DWORD kSpinnerStepMs = 80;
// A safety net only: an idle worker is normally woken by SignalListChanged or the stop.
constexpr DWORD kIdleWaitMs = 250;
constexpr DWORD kAnimationStopWaitMs = 1000;
constexpr DWORD kWorkerStopWaitMs = 5000;

// The copy of the phase a thread was started with; the thread deletes it as its last act.
std::unique_ptr<PhaseRef> TakeStartArgument(void* argument) {
  return std::unique_ptr<PhaseRef>(static_cast<PhaseRef*>(argument));
}

// Created suspended and resumed only once its handle is in its field: a thread that ends at
// once would otherwise find its field still empty, and the handle stored after it would stand
// for a thread that is gone.
bool StartPhaseThread(unsigned(__stdcall* body)(void*), const PhaseRef& phase, std::atomic<HANDLE>& field) {
  auto* argument = new PhaseRef(phase);
  const uintptr_t started = _beginthreadex(nullptr, 0, body, argument, CREATE_SUSPENDED, nullptr);
  if (started == 0) {
    delete argument;
    return false;
  }
  const HANDLE thread = reinterpret_cast<HANDLE>(started);
  field.store(thread);
  ::ResumeThread(thread);
  return true;
}

// The handle rule at a thread's end: the field may already have been emptied by the window's
// destruction, which then owns and closes the handle.
void ReleaseOwnHandle(std::atomic<HANDLE>& field) {
  if (HANDLE own = field.exchange(nullptr)) ::CloseHandle(own);
}

// Waits for a thread whose handle was taken out of its field; ends it by force when the wait
// runs out. False when it had to be ended by force.
bool WaitOrTerminate(HANDLE thread, DWORD timeoutMs) {
  UniqueKernelHandle owned(thread);
  if (::WaitForSingleObject(thread, timeoutMs) != WAIT_TIMEOUT) return true;
  ::TerminateThread(thread, 0);
  return false;
}

// What a failed fetch says about itself: a local file that could not be written is named with
// the system's text, since no host is to blame.
std::string FailureCause(const std::string& problem, const std::string& path, const FetchReport& report) {
  if (report.fileError == 0) return problem;
  return "cannot write " + path + ": " + SystemErrorText(report.fileError);
}

void NoteFailedStep(DownloadPhase& phase, const std::string& what, const std::string& why, const FetchReport& report) {
  phase.NoteFailure(DescribeFailure(what, why, report), report.fileError != 0 && IsLastingFileError(report.fileError));
}

// A manifest fetch, logged and, when it failed, kept as the phase's last failure.
bool FetchManifest(DownloadPhase& phase, const std::string& url, const std::string& path, uint64_t byteLimit) {
  FetchReport report;
  FetchOptions options;
  options.report = &report;
  options.byteLimit = byteLimit;
  const bool fetched = FetchToFile(url, path, options);
  LogManifestFetch(url, fetched, report);
  if (!fetched) NoteFailedStep(phase, "GET " + url, FailureCause("failed", path, report), report);
  return fetched;
}

enum class StepOutcome { Fetched, Failed, NothingToTake };

// One job taken and fetched. A failed job is left Downloading in the list, so the worker can
// pause before it hands the job back with ReturnFailedJob: were it Pending during the pause, the
// other workers would take it one after the other and never reach the jobs behind it.
StepOutcome RunOneJob(DownloadPhase& phase, DownloadJob& job) {
  InstallContext& context = phase.installContext;
  if (!TakePendingJob(context.jobs, context.lock, job)) return StepOutcome::NothingToTake;
  const std::string localPath = LocalFilePath(context.GetStagingDir(), job.relativePath);
  // Hashed while it arrives, so verification costs no second read and ends with the transfer. A
  // wrong digest counts exactly like a failed transfer.
  const DWORD started = ::GetTickCount();
  FetchReport report;
  FetchOptions options;
  options.stop = &phase.StopFlag();
  options.acceptGzip = context.acceptGzip;
  options.resumable = true;
  options.report = &report;
  options.byteLimit = FetchByteLimit(FetchedFile::ProductFile, job.size());
  // A file made from its installed copy and a patch is checked like a fetched one; whatever keeps
  // the patch from giving it, the whole file is fetched as if there had been none.
  FetchReport patchReport;
  std::string problem = StageByPatch(context, job, options, patchReport);
  if (problem != kNoPatch) LogPatchOutcome(job, problem, ::GetTickCount() - started, patchReport);
  std::string why;
  if (!problem.empty()) {
    problem = FetchVerifiedJob(ProductFileUrl(context.GetDownloadUrl(), job.relativePath), localPath, job, options);
    why = problem.empty() ? problem : FailureCause(problem, localPath, report);
    LogFileOutcome(job, why, ::GetTickCount() - started, report);
  }
  const bool fetched = problem.empty();
  if (!fetched) {
    NoteFailedStep(phase, job.relativePath, why, report);
    RaiseNetworkFailure(phase);
    return StepOutcome::Failed;
  }
  ClearNetworkFailure(phase);
  const int32_t done = phase.jobsDone.fetch_add(1) + 1;
  SetJobState(context.jobs, context.lock, job, Staged);
  RaiseProgress(phase.progressFraction, ProgressFraction(done, phase.jobsTotal.load()));
  return StepOutcome::Fetched;
}

void ReturnFailedJob(DownloadPhase& phase, DownloadJob& job) {
  SetJobState(phase.installContext.jobs, phase.installContext.lock, job, Pending);
  phase.SignalListChanged();
}

void FinishDownload(DownloadPhase& phase) {
  phase.animationRunning.store(0);
  phase.downloadComplete.store(1);
  // Idle workers wake, find the list settled and end too (each one wakes the next); pausing
  // ones end without finishing their pause.
  phase.SignalListChanged();
  phase.SignalDownloadFinished();
}

template <int Slot>
unsigned __stdcall WorkerThread(void* argument) {
  const std::unique_ptr<PhaseRef> phase = TakeStartArgument(argument);
  WorkerLoop(**phase);
  ReleaseOwnHandle((*phase)->workerThreads[Slot]);
  return 0;
}

constexpr unsigned(__stdcall* kWorkerEntries[3])(void*) = {WorkerThread<0>, WorkerThread<1>, WorkerThread<2>};

// One pass of the install thread over the server's manifests; true when it got the list and
// either started the workers or found nothing to download.
bool RunManifestCycle(const PhaseRef& phase) {
  InstallContext& context = phase->installContext;
  const std::string stagingDir = context.GetStagingDir();
  const std::string releaseDescription = ReleaseDescriptionPath(stagingDir);
  std::string serverUrl = context.GetServerUrl();
  const DWORD started = ::GetTickCount();
  const bool described = FetchWithHostFallback(
      serverUrl,
      [&](const std::string& base) {
        return FetchManifest(*phase, ReleaseDescriptionUrl(base), releaseDescription,
                             FetchByteLimit(FetchedFile::ReleaseDescription));
      },
      context.primaryHost, context.secondaryHost);
  if (!described) {
    RaiseNetworkFailure(*phase);
    return false;
  }
  context.SetServerUrl(serverUrl);
  ClearNetworkFailure(*phase);

  const std::string downloadUrl = ReadDownloadUrl(releaseDescription, serverUrl);
  context.SetDownloadUrl(downloadUrl);
  LogRelease(downloadUrl, stagingDir);
  const std::string fileList = FileListPath(stagingDir);
  if (!FetchManifest(*phase, FileListUrl(downloadUrl), fileList, FetchByteLimit(FetchedFile::FileList))) {
    RaiseNetworkFailure(*phase);
    return false;
  }
  ClearNetworkFailure(*phase);
  // The window may be gone already; a worker started now would only fetch for nobody.
  if (phase->StopRequested()) return false;

  LogLine("manifests in " + FormatSeconds(::GetTickCount() - started));
  std::string listRefusal;
  LoadJobList(fileList, context.jobs, context.lock, &listRefusal);
  const ReleaseVerdict verdict = !listRefusal.empty()          ? ReleaseVerdict::Malformed
                                 : SignedReleaseRequired(context) ? CheckSignedRelease(context, downloadUrl)
                                                                  : ReleaseVerdict::Accepted;
  if (verdict != ReleaseVerdict::Accepted) {
    const std::string refusal = listRefusal.empty()
                                    ? std::string("signed release refused: ") + ReleaseVerdictName(verdict)
                                    : "md5.txt refused: " + listRefusal;
    LogLine(refusal);
    phase->NoteFailure(refusal, false);
    // Refused like an unreachable md5.txt, and the next cycle asks the other host: a host that
    // serves a refused release would otherwise be asked for ever.
    context.SetServerUrl(SecondaryHostUrl(serverUrl, context.primaryHost, context.secondaryHost));
    RaiseNetworkFailure(*phase);
    return false;
  }
  const DWORD classifying = ::GetTickCount();
  phase->jobsTotal.store(ClassifyJobs(context.GetInstallDir(), stagingDir, context.jobs, context.lock));
  LogClassifiedJobs(context.jobs, context.lock, ::GetTickCount() - classifying);
  if (phase->jobsTotal.load() >= 1) LoadReleasePatches(context, downloadUrl);
  if (phase->jobsTotal.load() < 1) {
    phase->downloadComplete.store(1);
    return true;
  }
  for (int slot = 0; slot < 3; ++slot) {
    if (!phase->workerThreads[slot].load()) StartPhaseThread(kWorkerEntries[slot], phase, phase->workerThreads[slot]);
  }
  return true;
}

}  // namespace

DownloadPhase::DownloadPhase()
    : stopEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      // Auto-reset: one job back in the list wakes one idle worker, and a signal given while no
      // worker waits is kept for the next one.
      listChangedEvent_(::CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      finishedEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

DownloadPhase::~DownloadPhase() = default;

void DownloadPhase::RequestStop() {
  keepRunning.store(0);
  animationRunning.store(0);
  stopRequested_.store(true);
  ::SetEvent(stopEvent_.get());
}

bool DownloadPhase::StopRequested() const { return stopRequested_.load(); }

bool DownloadPhase::WaitForStop(DWORD timeoutMs) const {
  return ::WaitForSingleObject(stopEvent_.get(), timeoutMs) == WAIT_OBJECT_0;
}

void DownloadPhase::SignalListChanged() { ::SetEvent(listChangedEvent_.get()); }

void DownloadPhase::WaitForListChange(DWORD timeoutMs) const {
  const HANDLE events[2] = {stopEvent_.get(), listChangedEvent_.get()};
  ::WaitForMultipleObjects(2, events, FALSE, timeoutMs);
}

void DownloadPhase::NoteFailure(const std::string& what, bool lasting) {
  std::lock_guard<std::mutex> guard(failureLock_);
  lastFailure_ = what;
  if (lasting && lastingFailure_.empty()) lastingFailure_ = what;
}

std::string DownloadPhase::LastFailure() const {
  std::lock_guard<std::mutex> guard(failureLock_);
  return lastFailure_;
}

std::string DownloadPhase::LastingFailure() const {
  std::lock_guard<std::mutex> guard(failureLock_);
  return lastingFailure_;
}

void DownloadPhase::SignalDownloadFinished() { ::SetEvent(finishedEvent_.get()); }

void DownloadPhase::WaitBeforeRetry(DWORD timeoutMs) const {
  const HANDLE events[2] = {stopEvent_.get(), finishedEvent_.get()};
  ::WaitForMultipleObjects(2, events, FALSE, timeoutMs);
}

bool RaiseNetworkFailure(DownloadPhase& phase) {
  return RaiseFailureMark(phase.networkFailed, phase.animationPaused);
}

bool ClearNetworkFailure(DownloadPhase& phase) {
  return ClearFailureMark(phase.networkFailed, phase.animationPaused);
}

bool StartAnimationThread(const std::shared_ptr<DownloadPhase>& phase) {
  if (phase->animationThread.load()) return false;
  return StartPhaseThread(AnimationThread, phase, phase->animationThread);
}

bool StartInstallThread(const std::shared_ptr<DownloadPhase>& phase) {
  if (phase->installThread.load()) return false;
  return StartPhaseThread(InstallThread, phase, phase->installThread);
}

bool StopDownloadThreads(DownloadPhase& phase) {
  // Before any wait: every wait of the phase ends at once, and the install thread, which is not
  // waited for, ends at its next step.
  phase.RequestStop();
  bool endedByForce = false;
  if (HANDLE animation = phase.animationThread.exchange(nullptr)) {
    if (!WaitOrTerminate(animation, kAnimationStopWaitMs)) endedByForce = true;
  }
  for (std::atomic<HANDLE>& slot : phase.workerThreads) {
    if (HANDLE worker = slot.exchange(nullptr)) {
      if (!WaitOrTerminate(worker, kWorkerStopWaitMs)) endedByForce = true;
    }
  }
  return endedByForce;
}

bool ClearJobsAfterStop(DownloadPhase& phase, bool threadEndedByForce) {
  // A thread ended by force may have died holding the lock, or in the middle of a change.
  if (threadEndedByForce || phase.downloadComplete.load() != 1) return false;
  std::lock_guard<CriticalSection> guard(phase.installContext.lock);
  phase.installContext.ClearJobs();
  return true;
}

unsigned __stdcall InstallThread(void* argument) {
  const std::unique_ptr<PhaseRef> phase = TakeStartArgument(argument);
  if ((*phase)->sendBeginInstallEvent) (*phase)->sendBeginInstallEvent();
  (*phase)->installStartTick.store(::GetTickCount());
  RetryPause pause;
  while ((*phase)->keepRunning.load() != 0 && !RunManifestCycle(*phase)) {
    const uint32_t wait = pause.Next();
    LogPause("the release's manifests could not be fetched", wait);
    (*phase)->WaitForStop(wait);
  }
  ReleaseOwnHandle((*phase)->installThread);
  return 0;
}

unsigned __stdcall AnimationThread(void* argument) {
  const std::unique_ptr<PhaseRef> phase = TakeStartArgument(argument);
  DownloadPhase& state = **phase;
  while (state.animationRunning.load() != 0) {
    if (state.animationPaused.load() == 0) {
      if (HWND window = state.window.load()) ::InvalidateRect(window, &kSpinnerRect, FALSE);
      state.spinnerAngle.store(NextSpinnerAngle(state.spinnerAngle.load()));
    }
    state.WaitForStop(kSpinnerStepMs);
  }
  ReleaseOwnHandle(state.animationThread);
  return 0;
}

bool DownloadOneJob(DownloadPhase& phase) {
  DownloadJob job;
  const StepOutcome outcome = RunOneJob(phase, job);
  if (outcome == StepOutcome::Failed) ReturnFailedJob(phase, job);
  return outcome == StepOutcome::Fetched;
}

void WorkerLoop(DownloadPhase& phase) {
  RetryPause pause;
  InstallContext& context = phase.installContext;
  while (phase.keepRunning.load() != 0) {
    DownloadJob job;
    const StepOutcome outcome = RunOneJob(phase, job);
    if (outcome == StepOutcome::Fetched) {
      pause.Reset();
      continue;
    }
    // Retries go on without limit, but neither a failing server nor the list is polled flat out.
    if (outcome == StepOutcome::Failed) {
      const uint32_t wait = pause.Next();
      LogPause("before " + job.relativePath + " is fetched again", wait);
      phase.WaitBeforeRetry(wait);
      ReturnFailedJob(phase, job);
      continue;
    }
    if (DownloadFinished(phase.jobsDone.load(), phase.jobsTotal.load(), AllJobsSettled(context.jobs, context.lock))) {
      FinishDownload(phase);
      return;
    }
    phase.WaitForListChange(kIdleWaitMs);
  }
  phase.animationRunning.store(0);
}
