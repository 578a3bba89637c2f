/*
 * Builds the installer's log text: time-stamped lines with a secret masked and line breaks
 * flattened, the name of the previous log, whole tenths of a fraction, and durations in seconds.
 */
#include "text/log_text.h"

#include <cstdio>

std::string FormatLogLine(const LogTime& time, const std::string& text, const std::string& secret) {
  const int offset = time.utcOffsetMinutes < 0 ? -time.utcOffsetMinutes : time.utcOffsetMinutes;
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d %c%02d:%02d ", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond, time.utcOffsetMinutes < 0 ? '-' : '+',
                offset / 60 % 100, offset % 60);
  std::string body = text;
  if (!secret.empty()) {
    // The search resumes at at + 5, the length of "<key>", so it skips the text just inserted and
    // cannot loop when the secret occurs inside "<key>".
    for (size_t at = body.find(secret); at != std::string::npos; at = body.find(secret, at + 5)) {
      body.replace(at, secret.size(), "<key>");
    }
  }
  // CR and LF are below 0x40, never the second byte of a GBK character.
  for (char& c : body) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return stamp + body + "\r\n";
}

std::string PreviousLogPath(const std::string& path) { return path + ".old"; }

int ProgressTenths(float fraction) {
  // The negated comparison makes zero, negative values and NaN all give 0.
  if (!(fraction > 0.0f)) return 0;
  if (fraction >= 1.0f) return 10;
  // A little tolerance so that 0.3 reached as 2.9999998 tenths still counts as three.
  const int tenths = static_cast<int>(fraction * 10.0f + 1e-4f);
  return tenths > 10 ? 10 : tenths;
}

std::string FormatSeconds(uint64_t milliseconds) {
  char text[32];
  // For example, 5 ms prints as "0.005 s".
  std::snprintf(text, sizeof text, "%llu.%03u s", static_cast<unsigned long long>(milliseconds / 1000),
                static_cast<unsigned>(milliseconds % 1000));
  return text;
}
