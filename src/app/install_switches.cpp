#include "app/install_switches.h"

#include <cstddef>
#include <vector>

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

// "host:port" with a port from 1 to 65535, or "system". The host is a name or an IPv4 address;
// anything that WinINet would read as a list or a scheme is refused rather than guessed at.
bool IsProxyValue(const std::string& value) {
  if (EqualsNoCase(value, "SYSTEM")) return true;
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = value[i];
    const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
    if (!nameChar) return false;
  }
  const std::string port = value.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  uint32_t number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return number >= 1 && number <= 65535;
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
  } else if (StartsWithNoCase(argument, 0, "/PROXY=")) {
    if (IsProxyValue(argument.substr(7))) {
      switches.proxy = argument.substr(7);
    } else {
      Fail(switches, "/PROXY= needs host:port or system");
    }
  } else if (StartsWithNoCase(argument, 0, "/TIMEOUT=")) {
    if (!ParseSeconds(argument.substr(9), switches.timeoutSeconds)) {
      Fail(switches, "/TIMEOUT= needs whole seconds from 1 to 2592000");
    }
  } else {
    Fail(switches, "unknown switch: " + argument);
  }
}

// The arguments of `text` from `at` on: blanks separate them, quotation marks group blanks into
// one and are dropped.
std::vector<std::string> SplitArguments(const std::string& text, size_t at) {
  std::vector<std::string> arguments;
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return arguments;
    std::string argument;
    bool quoted = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        argument += c;
      }
    }
    arguments.push_back(argument);
  }
}

bool IsSilentSwitch(const std::string& argument) { return EqualsNoCase(argument, "/S"); }

// A switch that a script meant for the installer, not part of a folder's name.
bool IsKnownSwitch(const std::string& argument) {
  return IsSilentSwitch(argument) || EqualsNoCase(argument, "/NOSHORTCUTS") || StartsWithNoCase(argument, 0, "/LOG=") ||
         StartsWithNoCase(argument, 0, "/TIMEOUT=") || StartsWithNoCase(argument, 0, "/PROXY=");
}

// "/D=" takes the rest of the line, so a switch written after it would silently become part of
// the folder (and a silent install would open a window nobody sees).
void TakeLastFolder(InstallSwitches& switches, const std::string& value) {
  for (const std::string& word : SplitArguments(value, 0)) {
    if (IsKnownSwitch(word)) {
      Fail(switches, "/D= must come last, but its folder holds the switch " + word);
      return;
    }
  }
  TakeFolder(switches, value);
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
  // Silence comes first, wherever it stands: whatever is wrong with the rest goes to the log of an
  // unattended run, never to a message box that nobody sees.
  for (const std::string& word : SplitArguments(arguments, 0)) {
    if (IsSilentSwitch(word)) switches.silent = true;
  }
  size_t at = 0;
  for (;;) {
    while (at < arguments.size() && IsBlank(arguments[at])) ++at;
    if (at == arguments.size()) break;
    if (StartsWithNoCase(arguments, at, "/D=")) {
      TakeLastFolder(switches, arguments.substr(at + 3));
      break;
    }
    size_t end = at;
    for (bool quoted = false; end < arguments.size() && (quoted || !IsBlank(arguments[end])); ++end) {
      if (arguments[end] == '"') quoted = !quoted;
    }
    TakeArgument(switches, SplitArguments(arguments.substr(at, end - at), 0).front());
    at = end;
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
    case kExitCannotWrite: return "a file could not be written (disk full or folder not writable)";
    default: return "ended";
  }
}

std::string InstallUsageText() {
  std::string usage =
      "Instal.exe [/S] [/LOG=<file>] [/TIMEOUT=<seconds>] [/NOSHORTCUTS] [/PROXY=<host:port>|system] [/?]\r\n"
      "           [/D=<folder>]\r\n"
      "\r\n"
      "/S            install without a window or message box; the product is not started\r\n"
      "/D=<folder>   install into this folder; last on the line, unquoted, blanks allowed\r\n"
      "/LOG=<file>   write the log there instead of %TEMP%\\Instal.log\r\n"
      "/TIMEOUT=<s>  with /S, give up after s seconds (default 1800), older edition included\r\n"
      "/NOSHORTCUTS  no desktop or quick-launch shortcut\r\n"
      "/PROXY=<p>    fetch through this proxy (host:port), or through the machine's\r\n"
      "              WinHTTP proxy (system, as netsh winhttp sets it)\r\n"
      "/?            this text (into the log with /S)\r\n"
      "\r\n"
      "Exit codes:\r\n";
  for (int code = kExitInstalled; code <= kExitCannotWrite; ++code) {
    usage += std::to_string(code) + "  " + ExitCodeMeaning(code) + "\r\n";
  }
  return usage;
}
