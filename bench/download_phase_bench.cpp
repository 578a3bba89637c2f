// Runs the installer's download phase once, as the install command starts it, against a
// download server, and reports the time from the install thread's start to downloadComplete and
// the process's peak memory. Over a complete installation this is the re-install case: the
// manifests, then classification only.
//
//   download_phase_bench.exe <server URL> <install folder> [--no-gzip] [<release public keys>]
//
// --no-gzip asks for every file as it is, as a build without INSTALLER_ACCEPT_GZIP does. With
// keys, the release must be signed (see signed_release.h): the phase then also fetches and checks
// release.txt and release.sig, and verifies every file's SHA-256 beside its MD5.
//
// Prints "phase_ms <ms> classify_ms <ms> jobs <jobsTotal> peak_working_set_kib <KiB>
// peak_private_kib <KiB> cpu_ms <ms>", where classify_ms is one more ClassifyJobs over the list
// the phase loaded: the hashing alone, without the manifests' transfers and WinINet's first use;
// cpu_ms is the processor time (user and kernel) of the phase, which other load on the machine
// does not stretch as it stretches the phase's duration.
#include <windows.h>
// windows.h first: the process-status header relies on its types.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "download/download_phase.h"
#include "download/job_queue.h"
#include "system/product_id.h"

namespace {

bool PhaseOver(const DownloadPhase& phase) {
  if (phase.installThread.load()) return false;
  for (const std::atomic<HANDLE>& slot : phase.workerThreads) {
    if (slot.load()) return false;
  }
  return true;
}

// "http://host:port/path" -> "host:port".
std::string HostOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return std::string();
  const size_t end = url.find('/', start + 3);
  return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

double ProcessorMilliseconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  int next = 3;
  const bool noGzip = next < argc && std::string(argv[next]) == "--no-gzip";
  if (noGzip) ++next;
  const std::string keys = next < argc ? argv[next++] : "";
  if (argc < 3 || next != argc) {
    std::fprintf(stderr,
                 "usage: download_phase_bench.exe <server URL> <install folder> [--no-gzip] [<release public keys>]\n");
    return 2;
  }
  auto phase = std::make_shared<DownloadPhase>();
  phase->installContext.SetInstallDir(argv[2]);
  phase->installContext.SetServerUrl(argv[1]);
  phase->installContext.primaryHost = HostOf(argv[1]);
  phase->installContext.secondaryHost = HostOf(argv[1]);
  if (noGzip) phase->installContext.acceptGzip = false;
  phase->installContext.releasePublicKeys = keys;
  // A signed release names its product; the engine accepts only its own, as the installer does.
  phase->installContext.SetProductId(PRODUCT_ID_TEXT);

  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  if (!StartInstallThread(phase)) return 1;
  // The window's timer looks every 200 ms; a millisecond here keeps the measurement fine.
  while (!PhaseOver(*phase)) ::Sleep(1);
  ::QueryPerformanceCounter(&end);
  const double phaseCpuMs = ProcessorMilliseconds();

  InstallContext& context = phase->installContext;
  LARGE_INTEGER classifyStart, classifyEnd;
  ::QueryPerformanceCounter(&classifyStart);
  ClassifyJobs(context.GetInstallDir(), context.GetStagingDir(), context.jobs, context.lock);
  ::QueryPerformanceCounter(&classifyEnd);

  PROCESS_MEMORY_COUNTERS memory{};
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
  const int complete = phase->downloadComplete.load();
  std::printf("phase_ms %.1f classify_ms %.1f jobs %d peak_working_set_kib %lu peak_private_kib %lu cpu_ms %.0f\n",
              Milliseconds(start, end), Milliseconds(classifyStart, classifyEnd), static_cast<int>(phase->jobsTotal.load()), static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024),
              static_cast<unsigned long>(memory.PeakPagefileUsage / 1024), phaseCpuMs);
  ClearJobsAfterStop(*phase, StopDownloadThreads(*phase));
  return complete == 1 ? 0 : 1;
}
