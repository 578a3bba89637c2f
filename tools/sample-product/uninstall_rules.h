// Decisions of the sample product's uninstaller that need no Windows API: its command line, and
// whether a folder may be emptied. Paths are GBK text, as the ANSI file functions take them.
#pragma once

#include <set>
#include <string>
#include <vector>

struct UninstallOptions {
  bool unattended = false;       // "/S": no questions, no message boxes
  std::string reportPath;        // "/report <file>": the outcome as text lines
  // Set only in the copy that does the work: the folder to remove ("/folder <path>") and the
  // process it waits for first ("/wait <pid>"), the copy inside that folder that started it.
  std::string folder;
  unsigned long waitForProcess = 0;
  bool valid = true;             // false for an unknown switch or a switch without its value
};

// Arguments after the program name, as the C runtime splits them.
UninstallOptions ParseUninstallArguments(const std::vector<std::string>& arguments);

// The command line of the working copy: the program path quoted, then the switches, every path
// quoted. A path never contains a quotation mark on Windows, so quoting needs no escapes.
std::string BuildWorkerCommandLine(const std::string& workerPath, const UninstallOptions& options);

// The folder part of a path: everything before its last backslash (GBK-aware); "" without one.
std::string ParentFolder(const std::string& path);

// Only a folder that the installer can have made is ever emptied: an absolute path on a drive
// ("X:\..."), at least two folders below the drive root, no "." or ".." parts, no empty parts,
// and the product folder's own name "Tolvar" (any case) as its last part. A drive root, a share,
// a relative path or any other folder is refused before anything is deleted.
bool IsInstallFolderShape(const std::string& folder);

// Whether this program runs as the working copy that the installed one started: from below the
// temporary folder (with or without its trailing backslash), and not from inside the folder it
// is to remove. Only that copy takes "/folder" as leave to remove without asking.
bool RunsAsTemporaryCopy(const std::string& ownPath, const std::string& tempFolder, const std::string& folder);

// The staging folders an installation into installDir may have used: installDir\data\update, and
// the one that server.ini's [Update] CacheDir names (cacheDir, trimmed; "" when there is none),
// when that is an absolute path on a drive below its root without empty, "." or ".." parts.
// Trailing backslashes are dropped. A folder named twice (in any case) is listed once.
std::vector<std::string> StagingFolders(const std::string& installDir, const std::string& cacheDir);

// What an installation made, and so what the uninstaller may remove: each listed path (from the
// release's md5.txt, relative with a leading backslash) below the install folder and below each
// staging folder, where a staged file that was never moved stays; in each staging folder the
// release's update.ini and md5.txt and the version record version.ini; data\productid.xml; and
// the uninstaller. Paths are compared as Windows compares the names the installer makes (ASCII
// letters in any case).
class InstallationRecord {
 public:
  InstallationRecord(const std::string& installDir, const std::vector<std::string>& stagingDirs,
                     const std::vector<std::string>& listedPaths);
  bool MadeFile(const std::string& path) const;
  // Whether something the installation made lies in the folder or below it.
  bool HoldsMadeFiles(const std::string& folder) const;

 private:
  void AddFile(const std::string& root, const std::string& relativePath);
  std::set<std::string> files_;
  std::set<std::string> folders_;
};

// Two paths equal when they differ only in the case of ASCII letters; the second byte of a
// double-byte character is compared exactly.
bool SamePathIgnoringCase(const std::string& a, const std::string& b);

// Whether an uninstall command (an "UninstallString", quoted or not, possibly with arguments
// after a quoted path) runs the uninstaller of this folder.
bool CommandRunsUninstallerOf(const std::string& command, const std::string& folder);
