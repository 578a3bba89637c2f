// The decisions of removing the older edition and closing running copies of the product, free of
// any system call.
#pragma once

#include <string>

// The older edition's registered uninstall command, split into the program to start and the
// argument text handed to it.
struct UninstallCommand {
  std::string application;
  std::string arguments;  // unchanged, a leading blank included
};

// A command that begins with a quotation mark names its program between the first two quotation
// marks; the argument text is everything after the closing one. Any other command is cut right
// after its first ".exe" (case-sensitive), or after its third byte when it has none.
UninstallCommand SplitUninstallCommand(const std::string& command);

// How the older edition's uninstaller is to be started by an installer that runs as
// administrator. Its command comes from the registry, and a bare program name would be looked up
// in the current folder first, which is the user's Downloads when the installer was opened there:
// so only an absolute program is started, except the Windows Installer's own "msiexec" (any case,
// with or without ".exe"), which means the system folder's copy. The program is the first, quoted
// word of its command line, as every program expects, and it runs in its own folder.
struct UninstallLaunch {
  std::string program;      // absolute; empty when the command is not to be started
  std::string commandLine;  // the quoted program followed by the argument text
  std::string folder;       // the program's folder
  std::string refusal;      // why it is not started, for the log; empty when it may be
};

// systemFolder is the system folder's path (GetSystemDirectory). Whether the program exists is
// for the caller to check.
UninstallLaunch PlanUninstallLaunch(const std::string& command, const std::string& systemFolder);

// A path that names one place whatever the current folder and drive: "X:\..." or "\\...".
bool IsAbsoluteWindowsPath(const std::string& path);

// Whether needle occurs in text starting on a character boundary (GBK: a match may not begin at
// the trail byte of a double-byte character). Case-sensitive. An empty needle occurs nowhere.
bool ContainsGbkText(const std::string& text, const std::string& needle);

// The older edition's setup wizard carries all three markers in its title.
bool IsOldSetupWizardTitle(const std::string& title);

// A running copy of the product: a title holding FullName and one of the product's classes.
// An empty FullName matches nothing, or every window on the machine would be asked to exit.
bool IsProductWindow(const std::string& title, const std::string& className, const std::string& fullName);

// Whether the process behind a matching window that did not give the agreed answer may be
// terminated. A window of the product's own class may have it terminated. A system dialog may
// belong to any program (a file manager's properties dialog titled "Brenlo 属性", the product
// uninstaller's message box), so its process is terminated only when its program is the
// product's: a file named main.exe, or any program inside the install folder. An image path that
// could not be read ("") is nobody's.
bool MayTerminateUnansweredCopy(const std::string& className, const std::string& imagePath,
                                const std::string& installDir);
