#include "system/running_instances.h"

void RemovePreviousInstallation(CInstalDlg&) {}

BOOL CloseRunningInstances(const std::string&) { return TRUE; }
