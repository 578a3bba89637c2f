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
  // The local time and its distance from UTC from one reading of the clock.
  FILETIME utc;
  FILETIME local;
  ::GetSystemTimeAsFileTime(&utc);
  ::FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME now;
  ::FileTimeToSystemTime(&local, &now);
  const auto ticks = [](const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  constexpr int64_t kTicksPerMinute = 600000000;
  LogTime time;
  time.utcOffsetMinutes = static_cast<int>((ticks(local) - ticks(utc)) / kTicksPerMinute);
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

bool OpenInstallLog(const std::string& path, LogStart start) {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.file.reset();
  log.path.clear();
  MakeSureFolderPathExists(path);
  // The user's temporary folder is the user's to change: the log and its rotation go through
  // handles of the files themselves, never through a link planted under their names.
  if (start == LogStart::Rotate) {
    RenameFileSafely(path, FileNameOf(PreviousLogPath(path)));
    // Emptied only once found safe, in case the old log could not be moved aside.
    OpenFileSafely(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true, nullptr);
  }
  // Read sharing lets a script follow the log while the installer writes it; write sharing lets a
  // second installer that finds this one running add its line. Append-only access puts every
  // write at the end, so neither ever writes over the other's lines.
  log.file = OpenFileSafely(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, false, nullptr);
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

std::string SystemErrorText(uint32_t code) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text(buffer ? buffer : "", buffer ? length : 0);
  if (buffer) ::LocalFree(buffer);
  // Bytes below 0x40 are never a GBK trail byte, so the line ends can be cut byte by byte.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::string number = "(error " + std::to_string(code) + ")";
  return text.empty() ? number : text + " " + number;
}

void CloseInstallLog() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.file.reset();
  log.path.clear();
}
