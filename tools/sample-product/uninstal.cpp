// uninstal.exe of the sample product: removes an installation that the installer made.
//
//   uninstal.exe [/S] [/report <file>]
//
// It works on the folder it lies in, and only when that folder looks like an installation (see
// LooksLikeInstallation); otherwise it deletes nothing. It removes what the installation made
// (see RemoveInstalledFiles) and keeps everything else. Without /S it asks first and says at the
// end what it did and what it kept; with /S it asks nothing and, given /report, writes the
// outcome into the file ("result=ok", "incomplete", "refused", "cancelled" or "failed", then
// counts, every "left=" path and every "kept=" path), under a temporary name renamed at the end.
//
// A running program cannot delete its own file, so the copy in the install folder copies itself
// into a folder of its own under a temporary folder (see worker_copy.h), starts that copy with
// the folder and its own process id, and ends; the copy waits for it to be gone, then removes the
// installation without asking again. Only a copy that runs from below that temporary folder takes
// "/folder" so; given to any other, the working copy's switches are ignored and it checks and
// asks as always. The temporary copy is deleted at the next restart. Both copies load libraries
// from the system folder only. Exit codes: 0 done (or handed to the copy), 1 refused,
// 2 cancelled, 3 something left behind or the copy could not be started, 4 a bad command line.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "framework/handle.h"
#include "framework/system_library.h"
#include "uninstall_removal.h"
#include "uninstall_rules.h"
#include "worker_copy.h"

namespace {

constexpr char kCaption[] = "Brenlo 卸载";
constexpr char kConfirm[] = "确定要从您的计算机中完全卸载 Brenlo 及其所有组件吗？";
constexpr char kDone[] = "Brenlo 已从您的计算机中卸载。";
constexpr char kLeftBehind[] = "以下项目未能删除，请手动删除：";
constexpr char kKept[] = "以下文件和文件夹不是安装时创建的，已保留：";
constexpr char kRefused[] = "这个文件夹不是 Brenlo 的安装目录，没有删除任何文件：";
constexpr char kCannotStart[] = "无法启动卸载程序，没有删除任何文件。";
// The first copy ends right after it started the second; anything longer means it hangs.
constexpr DWORD kWaitForStarterMs = 60 * 1000;

enum ExitCode { kExitDone = 0, kExitRefused = 1, kExitCancelled = 2, kExitIncomplete = 3, kExitUsage = 4 };

std::string OwnPath() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

void WriteReport(const std::string& path, const std::string& result, const std::string& folder,
                 const UninstallReport& report) {
  if (path.empty()) return;
  std::string text = "result=" + result + "\r\nfolder=" + folder + "\r\n";
  text += "files=" + std::to_string(report.filesRemoved) + "\r\nfolders=" + std::to_string(report.foldersRemoved) +
          "\r\nshortcuts=" + std::to_string(report.shortcutsRemoved) +
          "\r\nentries=" + std::to_string(report.entriesRemoved) + "\r\n";
  for (const std::string& left : report.leftBehind) text += "left=" + left + "\r\n";
  for (const std::string& kept : report.kept) text += "kept=" + kept + "\r\n";
  const std::string partial = path + ".partial";
  UniqueFile file(::CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  const bool complete = ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                        written == text.size();
  file.reset();
  if (complete) {
    ::MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else {
    ::DeleteFileA(partial.c_str());
  }
}

void Tell(const UninstallOptions& options, const std::string& text, UINT icon) {
  if (!options.unattended) ::MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | icon);
}

int Refuse(const UninstallOptions& options, const std::string& folder) {
  Tell(options, std::string(kRefused) + "\r\n" + folder, MB_ICONSTOP);
  WriteReport(options.reportPath, "refused", folder, UninstallReport{});
  return kExitRefused;
}

// The copy that lies in the install folder: checks, asks, and hands over to a temporary copy.
int StartFromInstallFolder(UninstallOptions options, const std::string& ownPath) {
  const std::string folder = ParentFolder(ownPath);
  if (!LooksLikeInstallation(folder)) return Refuse(options, folder);
  if (!options.unattended && ::MessageBoxA(nullptr, kConfirm, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    WriteReport(options.reportPath, "cancelled", folder, UninstallReport{});
    return kExitCancelled;
  }

  WorkerCopy copy = CopyIntoFreshFolder(ownPath);
  const std::string& worker = copy.path;
  if (worker.empty()) {
    Tell(options, kCannotStart, MB_ICONSTOP);
    WriteReport(options.reportPath, "failed", folder, UninstallReport{});
    return kExitIncomplete;
  }
  options.folder = folder;
  options.waitForProcess = ::GetCurrentProcessId();
  std::string commandLine = BuildWorkerCommandLine(worker, options);
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  const std::string workerFolder = worker.substr(0, worker.find_last_of('\\'));
  if (!::CreateProcessA(worker.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, workerFolder.c_str(),
                        &startup, &started)) {
    copy.held.reset();
    ::DeleteFileA(worker.c_str());
    ::RemoveDirectoryA(workerFolder.c_str());
    Tell(options, kCannotStart, MB_ICONSTOP);
    WriteReport(options.reportPath, "failed", folder, UninstallReport{});
    return kExitIncomplete;
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return kExitDone;
}

// The temporary copy: waits for the one in the folder, then removes the installation.
int RemoveInstallation(const UninstallOptions& options, const std::string& ownPath) {
  const std::string& folder = options.folder;
  if (options.waitForProcess != 0) {
    UniqueKernelHandle starter(::OpenProcess(SYNCHRONIZE, FALSE, options.waitForProcess));
    if (starter) ::WaitForSingleObject(starter.get(), kWaitForStarterMs);
  }
  // The folder came in on the command line: check it again before anything is deleted.
  int code = kExitDone;
  if (!LooksLikeInstallation(folder)) {
    code = Refuse(options, folder);
  } else {
    UninstallReport report;
    const bool comReady = SUCCEEDED(::CoInitialize(nullptr));
    RemoveShortcuts(folder, report);
    if (comReady) ::CoUninitialize();
    RemoveUninstallEntries(folder, report);
    RemoveInstalledFiles(folder, report);

    const bool complete = report.leftBehind.empty();
    WriteReport(options.reportPath, complete ? "ok" : "incomplete", folder, report);
    std::string text = kDone;
    if (!complete) {
      text += std::string("\r\n\r\n") + kLeftBehind;
      for (const std::string& left : report.leftBehind) text += "\r\n" + left;
    }
    if (!report.kept.empty()) {
      text += std::string("\r\n\r\n") + kKept;
      for (const std::string& kept : report.kept) text += "\r\n" + kept;
    }
    Tell(options, text, complete ? MB_ICONINFORMATION : MB_ICONWARNING);
    code = complete ? kExitDone : kExitIncomplete;
  }
  RemoveCopyAtRestart(ownPath);
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: both copies run elevated from folders that others may write to.
  RestrictLibrarySearch();
  const UninstallOptions options = ParseUninstallArguments(std::vector<std::string>(__argv + 1, __argv + __argc));
  if (!options.valid) {
    if (!options.unattended) {
      ::MessageBoxA(nullptr, "uninstal.exe [/S] [/report <file>]", kCaption, MB_OK | MB_ICONINFORMATION);
    }
    return kExitUsage;
  }
  const std::string ownPath = OwnPath();
  if (!options.folder.empty() && RunsAsTemporaryCopy(ownPath, CopiesBaseFolder(), options.folder))
    return RemoveInstallation(options, ownPath);
  return StartFromInstallFolder(options, ownPath);
}
