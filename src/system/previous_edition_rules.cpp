/*
 * Pure rules for dealing with an earlier edition. They turn its registered uninstall command into
 * a program, a command line and a working folder to launch, and they recognise windows of the old
 * setup wizard or of the running product. Text matching moves over whole GBK characters, and
 * program names are compared after ASCII case folding. PlanUninstallLaunch builds on
 * SplitUninstallCommand and IsAbsoluteWindowsPath, while the window tests build on
 * ContainsGbkText.
 */
#include "system/previous_edition_rules.h"

#include "text/gbk_text.h"

namespace {

constexpr char kExecutableSuffix[] = ".exe";
constexpr size_t kSplitWithoutExecutable = 3;
// A title must contain all three markers to count as the old wizard.
constexpr const char* kWizardMarkers[] = {"Zentrix", "卫士", "- InstallShield Wizard"};
constexpr char kProductWindowClass[] = "DravoMainWindowClass";
constexpr const char* kProductClasses[] = {"#32770", kProductWindowClass};
constexpr char kProductProgram[] = "main.exe";
constexpr const char* kInstallerProgramNames[] = {"msiexec", "msiexec.exe"};
constexpr char kInstallerProgram[] = "msiexec.exe";

bool IsInstallerProgramName(const std::string& name) {
  for (const char* known : kInstallerProgramNames) {
    if (FoldAsciiCase(name) == known) return true;
  }
  return false;
}

// The folder part of an absolute program path; a drive's root keeps its backslash.
std::string FolderOf(const std::string& program) {
  std::string folder = program.substr(0, program.size() - FileNameOf(program).size());
  if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
  return folder;
}

}  // namespace

UninstallCommand SplitUninstallCommand(const std::string& command) {
  if (!command.empty() && command[0] == '"') {
    // CreateProcess takes a program name without quotation marks; one that kept them would never
    // start, so the usual quoted form is taken apart at its quotes.
    const size_t closing = command.find('"', 1);
    // The text after the closing quote, leading blank included, becomes the arguments. Without a
    // closing quote the unquoted rules below apply.
    if (closing != std::string::npos) return {command.substr(1, closing - 1), command.substr(closing + 1)};
  }
  const size_t found = command.find(kExecutableSuffix);
  size_t split = found == std::string::npos ? kSplitWithoutExecutable : found + sizeof kExecutableSuffix - 1;
  // Keeps the cut inside commands shorter than three bytes.
  if (split > command.size()) split = command.size();
  return {command.substr(0, split), command.substr(split)};
}

bool IsAbsoluteWindowsPath(const std::string& path) {
  // A UNC path counts as absolute; otherwise a drive letter, a colon and a backslash are needed,
  // so "C:file" is refused.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
  const unsigned char drive = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return path.size() >= 3 && letter && path[1] == ':' && path[2] == '\\';
}

UninstallLaunch PlanUninstallLaunch(const std::string& command, const std::string& systemFolder) {
  UninstallCommand split = SplitUninstallCommand(command);
  if (command.empty() || command[0] != '"') {
    // "msiexec /x{...}" has no ".exe" to cut at: its first word is the program.
    const size_t blank = command.find_first_of(" \t");
    const std::string firstWord = command.substr(0, blank);
    // "MsiExec.exe /X{id}" is matched by its first word, and the arguments keep their leading
    // blank.
    if (IsInstallerProgramName(firstWord))
      split = {firstWord, blank == std::string::npos ? std::string() : command.substr(blank)};
  }
  UninstallLaunch launch;
  if (IsInstallerProgramName(split.application)) {
    // msiexec always runs from systemFolder, never from the command's path or from the search
    // order.
    launch.program = systemFolder + "\\" + kInstallerProgram;
  } else if (IsAbsoluteWindowsPath(split.application)) {
    launch.program = split.application;
  } else {
    launch.refusal = "the program is no absolute path";
    return launch;
  }
  // Only the program is quoted again; the arguments already begin with their blank. systemFolder
  // "C:\Windows\system32" with "msiexec /x{id}" gives "\"C:\Windows\system32\msiexec.exe\"
  // /x{id}".
  launch.commandLine = "\"" + launch.program + "\"" + split.arguments;
  launch.folder = FolderOf(launch.program);
  return launch;
}

bool ContainsGbkText(const std::string& text, const std::string& needle) {
  // An empty needle, or one longer than the text, never matches.
  if (needle.empty() || needle.size() > text.size()) return false;
  for (size_t i = 0; i + needle.size() <= text.size(); i = NextGbkChar(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
  }
  return false;
}

bool IsOldSetupWizardTitle(const std::string& title) {
  for (const char* marker : kWizardMarkers) {
    if (!ContainsGbkText(title, marker)) return false;
  }
  return true;
}

bool IsProductWindow(const std::string& title, const std::string& className, const std::string& fullName) {
  // The title must contain the product's full name, and the class must be the standard dialog
  // class #32770 or the product's own class.
  if (!ContainsGbkText(title, fullName)) return false;
  for (const char* productClass : kProductClasses) {
    if (className == productClass) return true;
  }
  return false;
}

bool MayTerminateUnansweredCopy(const std::string& className, const std::string& imagePath,
                                const std::string& installDir) {
  // Any window of the product's class qualifies. Otherwise the image must be named main.exe or lie
  // inside installDir, and an unknown image path never qualifies.
  if (className == kProductWindowClass) return true;
  if (imagePath.empty()) return false;
  if (FoldAsciiCase(FileNameOf(imagePath)) == kProductProgram) return true;
  return IsPathInside(imagePath, installDir);
}
