#include "app/instance_mutex.h"

#include <windows.h>

#include <utility>

namespace {

constexpr char kGlobalName[] = "Global\\ZentrixInstall";
constexpr char kSessionName[] = "ZentrixInstall";

bool NameHeld(const char* name) {
  UniqueKernelHandle mutex(::OpenMutexA(SYNCHRONIZE, FALSE, name));
  return mutex || ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

bool TakeInstanceMutexes(InstanceMutexes& held) {
  UniqueKernelHandle global(::CreateMutexA(nullptr, FALSE, kGlobalName));
  if (!global || ::GetLastError() == ERROR_ALREADY_EXISTS) return false;
  // In session 0 (a service, a deployment agent) the two names are one object, which then
  // already exists because this process just made it. Owning it for a moment tells the cases
  // apart: only the same mutex can be released through the second handle.
  if (::WaitForSingleObject(global.get(), 0) != WAIT_OBJECT_0) return false;
  UniqueKernelHandle session(::CreateMutexA(nullptr, FALSE, kSessionName));
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  const bool sameMutex = session && existed && ::ReleaseMutex(session.get());
  if (!sameMutex) ::ReleaseMutex(global.get());
  if (!session || (existed && !sameMutex)) return false;
  held.global = std::move(global);
  held.session = std::move(session);
  return true;
}

bool AnotherInstallerRuns() { return NameHeld(kGlobalName) || NameHeld(kSessionName); }
