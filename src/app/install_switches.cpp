#include "app/install_switches.h"

#include <cstddef>

#include "text/gbk_text.h"

namespace {

// Blanks, tabs and quotation marks are below 0x40, so they are never the trail byte of a GBK
// character: the command line can be split byte by byte.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

bool EqualsNoCase(const std::string& text, const std::string& word) {
  return text.size() == word.size() && StartsWithNoCase(text, 0, word);
}

// The text without trailing blanks and backslashes; a backslash that is the second byte of a
// GBK character stays.
std::string WithoutTrailingSeparators(const std::string& folder) {
  size_t keep = 0;
  for (size_t at = 0; at < folder.size();) {
    const size_t next = NextGbkChar(folder, at);
    const bool separator = next - at == 1 && (folder[at] == '\\' || IsBlank(folder[at]));
    if (!separator) keep = next;
    at = next;
  }
  return folder.substr(0, keep);
}

// "X:\" with something after it, or a UNC path "\\server\share".
bool IsAbsoluteFolder(const std::string& folder) {
  const bool drive = folder.size() > 3 && ((AsciiUpper(folder[0]) >= 'A' && AsciiUpper(folder[0]) <= 'Z')) &&
                     folder[1] == ':' && folder[2] == '\\';
  const bool unc = folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\';
  return drive || unc;
}

// Whole seconds from 1 to 30 days.
bool ParseSeconds(const std::string& text, uint32_t& seconds) {
  constexpr uint32_t kMostSeconds = 30u * 24u * 3600u;
  if (text.empty() || text.size() > 7) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > kMostSeconds) return false;
  seconds = value;
  return true;
}

void Fail(InstallSwitches& switches, const std::string& why) {
  if (switches.error.empty()) switches.error = why;
}

void TakeFolder(InstallSwitches& switches, const std::string& value) {
  std::string folder = value;
  if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
  folder = WithoutTrailingSeparators(folder);
  if (!IsAbsoluteFolder(folder)) {
    Fail(switches, "/D= needs an absolute folder, such as C:\\Programs\\Brenlo");
    return;
  }
  switches.folder = folder;
}

void TakeArgument(InstallSwitches& switches, const std::string& argument) {
  if (EqualsNoCase(argument, "/S")) {
    switches.silent = true;
  } else if (argument == "/?") {
    switches.usage = true;
  } else if (EqualsNoCase(argument, "/NOSHORTCUTS")) {
    switches.noShortcuts = true;
  } else if (StartsWithNoCase(argument, 0, "/D=")) {
    TakeFolder(switches, argument.substr(3));
  } else if (StartsWithNoCase(argument, 0, "/LOG=")) {
    if (argument.size() == 5) {
      Fail(switches, "/LOG= needs a file name");
    } else {
      switches.logPath = argument.substr(5);
    }
  } else if (StartsWithNoCase(argument, 0, "/TIMEOUT=")) {
    if (!ParseSeconds(argument.substr(9), switches.timeoutSeconds)) {
      Fail(switches, "/TIMEOUT= needs whole seconds from 1 to 2592000");
    }
  } else {
    Fail(switches, "unknown switch: " + argument);
  }
}

}  // namespace

std::string ArgumentsOf(const std::string& commandLine) {
  size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t close = commandLine.find('"', 1);
    at = close == std::string::npos ? commandLine.size() : close + 1;
  } else {
    while (at < commandLine.size() && !IsBlank(commandLine[at])) ++at;
  }
  while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
  return commandLine.substr(at);
}

InstallSwitches ParseInstallSwitches(const std::string& arguments) {
  InstallSwitches switches;
  size_t at = 0;
  for (;;) {
    while (at < arguments.size() && IsBlank(arguments[at])) ++at;
    if (at == arguments.size()) break;
    if (StartsWithNoCase(arguments, at, "/D=")) {
      TakeFolder(switches, arguments.substr(at + 3));
      break;
    }
    std::string argument;
    bool quoted = false;
    for (; at < arguments.size(); ++at) {
      const char c = arguments[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        argument += c;
      }
    }
    TakeArgument(switches, argument);
  }
  return switches;
}

const char* ExitCodeMeaning(int code) {
  switch (code) {
    case kExitInstalled: return "installed";
    case kExitBadSwitches: return "bad switches";
    case kExitFolderFailed: return "the install or staging folder cannot be created";
    case kExitDownloadTimedOut: return "the download phase gave up (time-out)";
    case kExitFilesInUse: return "files could not be moved into place (in use); the rest is done";
    case kExitAlreadyRunning: return "another copy of the installer is running";
    default: return "ended";
  }
}

std::string InstallUsageText() {
  std::string usage =
      "Instal.exe [/S] [/LOG=<file>] [/TIMEOUT=<seconds>] [/NOSHORTCUTS] [/?] [/D=<folder>]\r\n"
      "\r\n"
      "/S            install without a window or message box; the product is not started\r\n"
      "/D=<folder>   install into this folder; last on the line, unquoted, blanks allowed\r\n"
      "/LOG=<file>   write the log there instead of %TEMP%\\Instal.log\r\n"
      "/TIMEOUT=<s>  with /S, give up the download after s seconds (default 1800)\r\n"
      "/NOSHORTCUTS  no desktop or quick-launch shortcut\r\n"
      "/?            this text (into the log with /S)\r\n"
      "\r\n"
      "Exit codes:\r\n";
  for (int code = kExitInstalled; code <= kExitAlreadyRunning; ++code) {
    usage += std::to_string(code) + "  " + ExitCodeMeaning(code) + "\r\n";
  }
  return usage;
}
