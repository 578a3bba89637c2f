// A run of the installer as the command line asks for it: the log that every run writes, the
// usage, and the unattended install (/S), which shows no window and no message box and tells its
// outcome through the exit codes of install_switches.h.
#pragma once

#include "app/install_switches.h"

// Reads the process's command line, starts the log (/LOG= or %TEMP%\Instal.log) and writes the
// installer's version and switches. Call once, before any other log line.
InstallSwitches BeginInstallerRun();

// For /? and for switches that were not understood: the usage goes to the console of the program
// that started the installer, or to its redirected standard output, and into a message box only
// when there is neither (a silent run shows none: the log has it). Returns the exit code: 0 for /?, 1
// for bad switches.
int AnswerUsageRequest(const InstallSwitches& switches);

// The whole installation without a window, on the calling thread: everything the window's
// install does, with both shortcut boxes ticked unless /NOSHORTCUTS, into /D= or the proposed
// folder; the product is not started. Blocks until it is done or the download phase times out.
int RunSilentInstall(const InstallSwitches& switches);

// What a run of the installer was, for its last log line.
enum class RunKind { Usage, Window, Silent };

// Writes the result and exit code and closes the log. After a run of the window, the window's
// own lines tell how far the installation came.
void EndInstallerRun(int exitCode, RunKind kind);
