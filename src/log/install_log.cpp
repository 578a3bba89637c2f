#include "log/install_log.h"

#include <windows.h>

#include <mutex>

#include "files/folders.h"
#include "files/safe_file.h"
#include "text/gbk_text.h"
#include "text/log_text.h"
#include "framework/handle.h"
#include "installer_config.h"

namespace {

struct Log {
  std::mutex lock;
  UniqueFile file;
  std::string path;
};

// Never destroyed: a thread that was ended by force, or one still running when the process ends,
// may be inside LogLine.
Log& TheLog() {
  static Log* log = new Log;
  return *log;
}

LogTime Now() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  LogTime time;
  time.year = now.wYear;
  time.month = now.wMonth;
  time.day = now.wDay;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  time.second = now.wSecond;
  time.millisecond = now.wMilliseconds;
  return time;
}

}  // namespace

std::string DefaultInstallLogPath() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  std::string path(folder, length > MAX_PATH ? 0 : length);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + "Instal.log";
}

bool OpenInstallLog(const std::string& path) {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.file.reset();
  log.path.clear();
  MakeSureFolderPathExists(path);
  // The user's temporary folder is the user's to change: the log and its rotation go through
  // handles of the files themselves, never through a link planted under their names.
  RenameFileSafely(path, FileNameOf(PreviousLogPath(path)));
  // Read sharing lets a script follow the log while the installer writes it.
  log.file = OpenFileSafely(path, GENERIC_WRITE, FILE_SHARE_READ, true, nullptr);
  if (!log.file) return false;
  log.path = path;
  return true;
}

std::string InstallLogPath() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  return log.path;
}

void LogLine(const std::string& text) {
  try {
    const std::string line = FormatLogLine(Now(), text, INSTALLER_ANALYTICS_KEY);
    Log& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (!log.file) return;
    DWORD written = 0;
    ::WriteFile(log.file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  } catch (...) {
    // Out of memory: the line is lost, the installation goes on.
  }
}

void CloseInstallLog() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.file.reset();
  log.path.clear();
}
