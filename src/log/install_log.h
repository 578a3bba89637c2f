// The installer's log: %TEMP%\Instal.log, or the file named by /LOG=. One process-wide log that
// every subsystem and thread may write to. Writing it never stops or fails the installation: a
// log that cannot be opened or written is simply not written. The analytics key never reaches the
// file, whatever a caller passes.
#pragma once

#include <string>

// %TEMP%\Instal.log (the user's temporary folder, as GetTempPath gives it).
std::string DefaultInstallLogPath();

// Starts the log at `path`: a file already there is kept as `path` + ".old" (replacing an older
// one), and a new file is begun. Other programs may read the file while it is written. True when
// the log can be written. Call before the installer starts its threads; calling it again closes
// the previous log first.
bool OpenInstallLog(const std::string& path);

// The file the log is written to, or "" when none is open.
std::string InstallLogPath();

// Appends one time-stamped line, written to the file at once. Any thread; lines of different
// threads never interleave. Holds only the log's own lock, for the one write: safe to call from
// anywhere but under the job list's lock, which is never held while another lock is taken.
void LogLine(const std::string& text);

// Ends the log; later lines are dropped. Called once the installer is done.
void CloseInstallLog();
