#include "uninstall_rules.h"

#include "download/gbk_text.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

UninstallOptions ParseUninstallArguments(const std::vector<std::string>& arguments) {
  UninstallOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (arg == "/S" || arg == "/s") {
      options.unattended = true;
    } else if (arg == "/report" && hasValue) {
      options.reportPath = arguments[++i];
    } else if (arg == "/folder" && hasValue) {
      options.folder = arguments[++i];
    } else if (arg == "/wait" && hasValue) {
      const std::string& digits = arguments[++i];
      unsigned long value = 0;
      bool numeric = !digits.empty() && digits.size() <= 10;
      for (char c : digits) {
        if (c < '0' || c > '9') numeric = false;
        if (numeric) value = value * 10 + static_cast<unsigned long>(c - '0');
      }
      if (!numeric) options.valid = false;
      options.waitForProcess = value;
    } else {
      options.valid = false;
    }
  }
  return options;
}

std::string BuildWorkerCommandLine(const std::string& workerPath, const UninstallOptions& options) {
  std::string line = Quoted(workerPath) + " /folder " + Quoted(options.folder);
  line += " /wait " + std::to_string(options.waitForProcess);
  if (options.unattended) line += " /S";
  if (!options.reportPath.empty()) line += " /report " + Quoted(options.reportPath);
  return line;
}

std::string ParentFolder(const std::string& path) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); i = NextGbkChar(path, i)) {
    if (path[i] == '\\') cut = i;
  }
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool IsInstallFolderShape(const std::string& folder) {
  if (folder.size() < 3 || !IsDriveLetter(folder[0]) || folder[1] != ':' || folder[2] != '\\') return false;
  const std::vector<std::string> parts = SplitGbkPath(folder.substr(3));
  if (parts.size() < 2) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == "..") return false;
    // A slash is a separator to the file functions; SplitGbkPath already split there.
  }
  return SamePathIgnoringCase(parts.back(), "Tolvar");
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    const size_t next = NextGbkChar(a, i);
    if (next - i == 2) {
      if (a.compare(i, 2, b, i, 2) != 0) return false;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
    i = next;
  }
  return true;
}

bool CommandRunsUninstallerOf(const std::string& command, const std::string& folder) {
  const std::string text = TrimWhiteSpace(command);
  std::string program;
  if (!text.empty() && text[0] == '"') {
    const size_t close = text.find('"', 1);  // '"' (0x22) is never a GBK trail byte
    if (close == std::string::npos) return false;
    program = text.substr(1, close - 1);
  } else {
    program = text;
  }
  return SamePathIgnoringCase(program, folder + "\\uninstal.exe");
}
