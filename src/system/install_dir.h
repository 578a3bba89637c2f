// The install folder proposed on the ready page.
#pragma once

#include <cstdint>
#include <string>

// Returns the proposed folder; perMachine becomes 1 when the machine-wide place proved writable.
// Creates the maker folder at the drive root as a side effect, even when the probe then fails.
// User-interface thread, during the window's initialisation.
std::string GetDefaultInstallDir(int32_t& perMachine);

// 64 when Windows itself runs on a 64-bit processor (also for this 32-bit process), else 32.
int Is64BitWindows();
