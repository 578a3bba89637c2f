// An older edition of the product, and running copies of the product.
#pragma once

#include <windows.h>

#include <string>

class CInstalDlg;

// May start the old uninstaller and wait for it; user-interface thread, before the window shows.
void RemovePreviousInstallation(CInstalDlg& window);
// Asks the product's windows belonging to installDir to exit. Returns what EnumWindows returned.
BOOL CloseRunningInstances(const std::string& installDir);
