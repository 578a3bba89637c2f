// Which failures to write a local file no retry can mend. Standard C++ only: the codes are the
// system's error numbers, spelled out here so the rule builds and is tested everywhere.
#pragma once

#include <cstdint>

// True for a refusal or a full disk: access denied, write protection, a full disk, a path too
// long or not valid, a folder that cannot be there. A file that another program holds for a
// moment (a sharing or lock violation, as a virus scanner causes) or an unknown code is not:
// the next try may well succeed.
bool IsLastingFileError(uint32_t systemError);
