// The single-instance guard. Every installer, silent or with its window, holds "ZentrixInstall"
// (which older builds check) and "Global\ZentrixInstall" (which one in another session, such as
// a deployment tool's run as SYSTEM, sees) for as long as it runs.
#pragma once

#include "framework/handle.h"

struct InstanceMutexes {
  UniqueKernelHandle global;
  UniqueKernelHandle session;
};

// Creates both names, unowned. False when another installer holds either of them, or when a name
// cannot be created or opened (a mutex of another account answers "access denied"); nothing is
// held then.
bool TakeInstanceMutexes(InstanceMutexes& held);

// Whether another installer holds either name now; creates nothing. For choices made before the
// guard is taken, such as not starting the log over another run's.
bool AnotherInstallerRuns();
