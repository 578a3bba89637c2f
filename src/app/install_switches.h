// The installer's command line: the switches of an unattended install, their parsing and the
// usage text. Standard C++ only; the edge hands it the text Windows gives the program.
#pragma once

#include <cstdint>
#include <string>

// What a finished run of the installer says to a script. A run with the window exits 0 as it
// always did, except for switches it cannot understand.
enum InstallExitCode : int {
  kExitInstalled = 0,
  kExitBadSwitches = 1,
  kExitFolderFailed = 2,       // the install or staging folder cannot be created
  kExitDownloadTimedOut = 3,   // the download phase gave up
  kExitFilesInUse = 4,         // files could not be moved into place; the rest is done
  kExitAlreadyRunning = 5,     // another copy of the installer holds the single-instance mutex
  kExitCannotWrite = 6,        // a file could not be written (disk full, folder not writable)
};

constexpr uint32_t kDefaultTimeoutSeconds = 1800;

struct InstallSwitches {
  bool silent = false;         // /S
  bool usage = false;          // /?
  bool noShortcuts = false;    // /NOSHORTCUTS
  std::string folder;          // /D=, empty for the proposed folder
  std::string logPath;         // /LOG=, empty for the default
  std::string proxy;           // /PROXY=: "host:port", "system" (any case), or empty for none
  uint32_t timeoutSeconds = kDefaultTimeoutSeconds;  // /TIMEOUT=
  // Empty when every switch was understood; otherwise says which one was not.
  std::string error;
};

// The arguments of a full command line: what follows the program name, which is quoted or ends
// at the first blank or tab.
std::string ArgumentsOf(const std::string& commandLine);

// Parses the arguments (not the program name). Switches are case-insensitive and in any order.
// A standalone "/S" anywhere, inside the "/D=" value too, makes the run silent whatever else
// fails. "/D=" comes last: the rest of the line, unquoted, is the folder, blanks included; a quoted
// argument "/D=<folder>" is accepted as well. A "/D=" value that holds a standalone known switch
// (a script that put a switch after it) is refused and the error names that switch. A quotation mark elsewhere groups blanks into one
// argument and is dropped. A backslash is an ordinary character (a GBK trail byte may be one).
// The folder must be absolute ("X:\..." or "\\server\share..."); trailing backslashes are dropped.
InstallSwitches ParseInstallSwitches(const std::string& arguments);

// What an exit code means, as the usage and the log say it.
const char* ExitCodeMeaning(int code);

// The usage text, with the exit codes; lines end in CR LF.
std::string InstallUsageText();
