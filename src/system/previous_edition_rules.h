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
