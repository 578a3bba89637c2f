// The installer's log: %TEMP%\Instal.log, or the file named by /LOG=. One process-wide log that
// every subsystem and thread may write to. Writing it never stops or fails the installation: a
// log that cannot be opened or written is simply not written. The analytics key never reaches the
// file, whatever a caller passes.
#pragma once

#include <cstdint>
#include <string>

// %TEMP%\Instal.log (the user's temporary folder, as GetTempPath gives it).
std::string DefaultInstallLogPath();

// How a run starts its log: over the previous run's (kept as ".old"), or after the lines of a run
// that is still going, whose log must stay whole and in its place.
enum class LogStart { Rotate, Append };

// Starts the log at `path`. With Rotate, a file already there is kept as `path` + ".old"
// (replacing an older one) unless another process holds it open, and then it is appended to.
// Lines are always appended, never written over, and other programs may read and append to the
// file meanwhile. True when the log can be written. Call before the installer starts its threads;
// calling it again closes the previous log first.
bool OpenInstallLog(const std::string& path, LogStart start = LogStart::Rotate);

// The file the log is written to, or "" when none is open.
std::string InstallLogPath();

// Appends one time-stamped line, written to the file at once. Any thread; lines of different
// threads never interleave. Holds only the log's own lock, for the one write: safe to call from
// anywhere but under the job list's lock, which is never held while another lock is taken.
void LogLine(const std::string& text);

// The system's own text for an error code (in the system's language and code page), with the code:
// "There is not enough space on the disk. (error 112)".
std::string SystemErrorText(uint32_t code);

// Ends the log; later lines are dropped. Called once the installer is done.
void CloseInstallLog();
