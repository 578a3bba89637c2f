/*
 * Holds the string rules behind the uninstaller: parsing and rebuilding its command line, judging
 * whether a path may be an install folder, finding staging folders, and recording which files an
 * installation made. Each path scan steps with NextGbkChar, so a 0x5C trail byte of a double-byte
 * character is never taken as a separator, and comparisons fold only ASCII case.
 * InstallationRecord is built once from the install folder, the staging folders and the listed
 * paths, then queried for each file and folder during removal.
 */
#include "uninstall_rules.h"

#include "text/gbk_text.h"

namespace {

constexpr char kDefaultStagingSuffix[] = "\\data\\update";
constexpr const char* kStagingRecords[] = {"\\update.ini", "\\md5.txt", "\\version.ini"};
constexpr const char* kInstallerWrites[] = {"\\data\\productid.xml", "\\uninstal.exe"};

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The path without the backslashes that end it; a 0x5C trail byte is part of its character.
std::string WithoutTrailingSeparators(const std::string& path) {
  // end stays just past the last character that is not a backslash; for example, "C:\Tmp\\" keeps
  // "C:\Tmp", and a path of only backslashes gives "".
  size_t end = 0;
  for (size_t i = 0; i < path.size(); i = NextGbkChar(path, i)) {
    if (path[i] != '\\') end = NextGbkChar(path, i);
  }
  return path.substr(0, end);
}

// "X:\" followed by at least `minParts` parts, none of them empty, "." or "..".
bool IsDrivePathWithParts(const std::string& path, size_t minParts) {
  if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  const std::vector<std::string> parts = SplitGbkPath(path.substr(3));
  if (parts.size() < minParts) return false;
  for (const std::string& part : parts) {
    // A slash is a separator to the file functions; SplitGbkPath splits there too.
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

}  // namespace

UninstallOptions ParseUninstallArguments(const std::vector<std::string>& arguments) {
  UninstallOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // A switch that needs a value but comes last falls to the final else and marks the options
    // invalid.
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
      // At most ten digits are accepted. Any non-digit clears numeric and stops the accumulation,
      // but valid is then false anyway.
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
  // IsDrivePathWithParts has already required nonempty parts, so back() has an element to return.
  return IsDrivePathWithParts(folder, 2) && SamePathIgnoringCase(SplitGbkPath(folder).back(), "Tolvar");
}

bool RunsAsTemporaryCopy(const std::string& ownPath, const std::string& tempFolder, const std::string& folder) {
  return IsPathInside(ownPath, WithoutTrailingSeparators(tempFolder)) && !IsPathInside(ownPath, folder);
}

std::vector<std::string> StagingFolders(const std::string& installDir, const std::string& cacheDir) {
  std::vector<std::string> folders = {installDir + kDefaultStagingSuffix};
  const std::string named = WithoutTrailingSeparators(TrimWhiteSpace(cacheDir));
  // A named folder is added only when it differs from the default, so folders[0] is always the
  // default and callers treat index 1 onward as elsewhere.
  if (IsDrivePathWithParts(named, 1) && !SamePathIgnoringCase(named, folders[0])) folders.push_back(named);
  return folders;
}

InstallationRecord::InstallationRecord(const std::string& installDir, const std::vector<std::string>& stagingDirs,
                                       const std::vector<std::string>& listedPaths) {
  for (const char* written : kInstallerWrites) AddFile(installDir, written);
  for (const std::string& listed : listedPaths) AddFile(installDir, listed);
  for (const std::string& staging : stagingDirs) {
    for (const char* record : kStagingRecords) AddFile(staging, record);
    for (const std::string& listed : listedPaths) AddFile(staging, listed);
  }
}

void InstallationRecord::AddFile(const std::string& root, const std::string& relativePath) {
  // Keys are case-folded full paths, so MadeFile and HoldsMadeFiles must fold their arguments the
  // same way.
  const std::string path = FoldAsciiCase(root + relativePath);
  files_.insert(path);
  // Every folder from the root (the relative path begins with a backslash) down to the file's
  // own; a 0x5C trail byte is no separator.
  for (size_t i = root.size(); i < path.size(); i = NextGbkChar(path, i)) {
    if (path[i] == '\\') folders_.insert(path.substr(0, i));
  }
}

bool InstallationRecord::MadeFile(const std::string& path) const { return files_.count(FoldAsciiCase(path)) != 0; }

bool InstallationRecord::HoldsMadeFiles(const std::string& folder) const {
  return folders_.count(FoldAsciiCase(folder)) != 0;
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) { return FoldAsciiCase(a) == FoldAsciiCase(b); }

bool CommandRunsUninstallerOf(const std::string& command, const std::string& folder) {
  const std::string text = TrimWhiteSpace(command);
  std::string program;
  if (!text.empty() && text[0] == '"') {
    const size_t close = text.find('"', 1);  // '"' (0x22) is never a GBK trail byte
    if (close == std::string::npos) return false;
    // Only the quoted program path is compared, and arguments after the closing quote are ignored.
    // An unquoted command is compared whole, so any arguments there make it no match.
    program = text.substr(1, close - 1);
  } else {
    program = text;
  }
  return SamePathIgnoringCase(program, folder + "\\uninstal.exe");
}
