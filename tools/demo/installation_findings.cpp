#include "installation_findings.h"

#include <cstdio>
#include <vector>

#include "e2e/installation.h"
#include "support/ui_test_support.h"

namespace {

constexpr char kUninstaller[] = "\\uninstal.exe";
// Only these three uninstall values are reported, and each one only when it is present.
constexpr const char* kUninstallValues[] = {"DisplayName", "UninstallString", "Publisher"};

std::string VersionRecordValue(const std::string& dir, const char* section, const char* key) {
  // A 260-byte buffer holds the value; an absent file, section or key gives "".
  char value[260] = {};
  ::GetPrivateProfileStringA(section, key, "", value, sizeof value, (dir + "\\data\\update\\version.ini").c_str());
  return value;
}

// The folder of a quoted or unquoted "<folder>\uninstal.exe" command; "" for any other command.
std::string FolderOfUninstallCommand(std::string command) {
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"')
    command = command.substr(1, command.size() - 2);
  const size_t length = sizeof kUninstaller - 1;
  if (command.size() <= length || command.compare(command.size() - length, length, kUninstaller) != 0)
    return std::string();
  return command.substr(0, command.size() - length);
}

}  // namespace

// Binary mode keeps each '\n' a single byte, and trunc drops the findings of an earlier run.
Findings::Findings(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}

void Findings::Add(const std::string& key, const std::string& value) {
  out_ << key << '=' << value << '\n';
  out_.flush();
}

int Findings::Fail(const std::string& what) {
  Add("error", what);
  return 1;
}

std::string Seconds(DWORD milliseconds) {
  char text[32];
  // 1234 ms gives "1.234" and 5 ms gives "0.005", because the remainder is padded to three digits.
  std::snprintf(text, sizeof text, "%lu.%03lu", static_cast<unsigned long>(milliseconds / 1000),
                static_cast<unsigned long>(milliseconds % 1000));
  return text;
}

std::string InstalledFolder() {
  // The first uninstall key whose UninstallString names a folder wins; keys with any other command
  // are skipped.
  for (const RegistryKey& key : UninstallKeys()) {
    bool found = false;
    const std::string folder = FolderOfUninstallCommand(ReadRegistryText(key, "UninstallString", &found));
    if (!folder.empty()) return folder;
  }
  return std::string();
}

void AddInstallation(Findings& findings, const std::string& dir, DWORD timeoutMs) {
  findings.Add("install_dir", dir);
  for (const std::string& file : FilesBelow(dir)) findings.Add("installed_file", file);
  findings.Add("version", VersionRecordValue(dir, "VersionInfo", "CurrentVersion"));
  // The release serial is optional and is written only when present.
  const std::string serial = VersionRecordValue(dir, "Release", "Serial");
  if (!serial.empty()) findings.Add("release_serial", serial);
  std::string useTime;
  // Polls until UseTime is non-empty or timeoutMs has passed. The last value read, which may be
  // "", is recorded either way.
  WaitUntil([&] { return !(useTime = VersionRecordValue(dir, "Instal", "UseTime")).empty(); }, timeoutMs);
  findings.Add("use_time_ms", useTime);

  const ShortcutPaths links = Shortcuts();
  const struct {
    const char* place;
    const std::string& path;
  } shortcuts[] = {{"desktop", links.desktop},
                   {"quick launch", links.quickLaunch},
                   {"start menu", links.startMenuProduct},
                   {"start menu", links.startMenuUninstall}};
  const auto present = [](const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  // A machine-wide silent install's links are in the folders all users share, and the user's own
  // are then not missing but never meant.
  const ShortcutPaths shared = AllUsersShortcuts();
  // When the shared desktop link or the shared start-menu product link exists, absent per-user
  // links are left out rather than listed as missing. Otherwise every per-user link is listed,
  // with an empty target when it is absent.
  const bool sharedOnly = present(shared.desktop) || present(shared.startMenuProduct);
  for (const auto& link : shortcuts) {
    if (sharedOnly && !present(link.path)) continue;
    findings.Add("shortcut",
                 std::string(link.place) + "|" + link.path + "|" + (present(link.path) ? LinkTarget(link.path) : ""));
  }
  for (const std::string& path : {shared.desktop, shared.startMenuProduct, shared.startMenuUninstall}) {
    if (!present(path)) continue;
    // The shared desktop link is labelled "all desktop", and both shared start-menu links are
    // labelled "all programs".
    findings.Add("shortcut", std::string(path == shared.desktop ? "all desktop" : "all programs") + "|" + path + "|" +
                                 LinkTarget(path));
  }

  for (const RegistryKey& key : UninstallKeys()) {
    // Only keys that exist are described, whether per user or machine-wide.
    if (!KeyExists(key)) continue;
    findings.Add("uninstall_key", key.Describe());
    for (const char* name : kUninstallValues) {
      bool found = false;
      const std::string data = ReadRegistryText(key, name, &found);
      if (found) findings.Add("uninstall_value", std::string(name) + "|" + data);
    }
  }
}
