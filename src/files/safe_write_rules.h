// Whether a file that an administrator's process has opened for writing is the file it asked for:
// the portable half of opening a file in a place a standard user can change. Such a user can put
// a link where the file is expected (a symbolic link, a junction on a folder of the path, or a
// hard link to a file of the system), and the administrator's write would land in its target.
#pragma once

#include <cstdint>
#include <string>

// What the system says about an opened file.
struct OpenedFile {
  bool reparsePoint = false;
  bool folder = false;
  uint32_t linkCount = 1;
  std::string finalPath;  // GetFinalPathNameByHandle's answer ("\\?\C:\..." or "\\?\UNC\...")
};

// Why the opened file must not be written, or "" when it may be. askedPath is the full, long form
// of the path that was opened; the final path is compared with it without its "\\?\" prefix and
// without regard to the case of ASCII letters. A final path that could not be read ("") is not
// trusted.
std::string RefusalToWrite(const OpenedFile& file, const std::string& askedPath);

// The final path in the form a program would write it: "\\?\C:\a" gives "C:\a" and
// "\\?\UNC\server\share\a" gives "\\server\share\a"; any other text is kept.
std::string WithoutLongPathPrefix(const std::string& finalPath);
