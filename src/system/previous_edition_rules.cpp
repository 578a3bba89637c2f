#include "system/previous_edition_rules.h"

#include "text/gbk_text.h"

namespace {

constexpr char kExecutableSuffix[] = ".exe";
constexpr size_t kSplitWithoutExecutable = 3;
constexpr const char* kWizardMarkers[] = {"Zentrix", "卫士", "- InstallShield Wizard"};
constexpr char kProductWindowClass[] = "DravoMainWindowClass";
constexpr const char* kProductClasses[] = {"#32770", kProductWindowClass};
constexpr char kProductProgram[] = "main.exe";

}  // namespace

UninstallCommand SplitUninstallCommand(const std::string& command) {
  if (!command.empty() && command[0] == '"') {
    // CreateProcess takes a program name without quotation marks; one that kept them would never
    // start, so the usual quoted form is taken apart at its quotes.
    const size_t closing = command.find('"', 1);
    if (closing != std::string::npos) return {command.substr(1, closing - 1), command.substr(closing + 1)};
  }
  const size_t found = command.find(kExecutableSuffix);
  size_t split = found == std::string::npos ? kSplitWithoutExecutable : found + sizeof kExecutableSuffix - 1;
  if (split > command.size()) split = command.size();
  return {command.substr(0, split), command.substr(split)};
}

bool ContainsGbkText(const std::string& text, const std::string& needle) {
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
  if (!ContainsGbkText(title, fullName)) return false;
  for (const char* productClass : kProductClasses) {
    if (className == productClass) return true;
  }
  return false;
}

bool MayTerminateUnansweredCopy(const std::string& className, const std::string& imagePath,
                                const std::string& installDir) {
  if (className == kProductWindowClass) return true;
  if (imagePath.empty()) return false;
  if (FoldAsciiCase(FileNameOf(imagePath)) == kProductProgram) return true;
  return IsPathInside(imagePath, installDir);
}
