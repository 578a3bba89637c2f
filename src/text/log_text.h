// The text of the installer's log: one time-stamped line per event, and the decisions about what
// goes in it. Standard C++ only; install_log.h writes the lines.
#pragma once

#include <cstdint>
#include <string>

struct LogTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utcOffsetMinutes = 0;  // local time minus UTC: 480 for China, -300 for New York in winter
};

// "2026-12-13 07:13:01.123 +08:00 <text>\r\n": the local time and how far it is from UTC, so
// that logs of machines in several zones (and a change of daylight saving) read alike. Line breaks inside the text become blanks, so one event
// is one line; every occurrence of `secret` (when not empty) is written as "<key>".
std::string FormatLogLine(const LogTime& time, const std::string& text, const std::string& secret);

// Where the previous log is kept: the same name with ".old" appended.
std::string PreviousLogPath(const std::string& path);

// The tenths of the download reached at this fraction: 0 to 10. Silent installs log a line each
// time it grows.
int ProgressTenths(float fraction);

// "1.234 s" for a duration in milliseconds.
std::string FormatSeconds(uint64_t milliseconds);
