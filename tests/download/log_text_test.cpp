#include "text/log_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

TEST(LogText, OneStampedLinePerEvent) {
  LogTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 4;
  t.hour = 5;
  t.minute = 6;
  t.second = 7;
  t.millisecond = 8;
  EXPECT_EQ(FormatLogLine(t, "two\r\nlines\n", ""), "2026-03-04 05:06:07.008 +00:00 two  lines \r\n");
  // The stamp says how far local time is from UTC, half hours and zones west of it included.
  for (const auto& zone : {std::make_pair(480, "+08:00"), std::make_pair(-300, "-05:00"), std::make_pair(330, "+05:30"),
                           std::make_pair(-570, "-09:30"), std::make_pair(0, "+00:00")}) {
    t.utcOffsetMinutes = zone.first;
    EXPECT_EQ(FormatLogLine(t, "started", ""), std::string("2026-03-04 05:06:07.008 ") + zone.second + " started\r\n");
  }
}

TEST(LogText, TheKeyNeverReachesALine) {
  const struct {
    const char* text;
    const char* secret;
    const char* logged;
  } cases[] = {
      {"GET /i?k=SECRET&v=1", "SECRET", "GET /i?k=<key>&v=1"},
      {"SECRETSECRET and SECRET", "SECRET", "<key><key> and <key>"},
      {"no key here", "SECRET", "no key here"},
      // Replacing must not build the key anew from what surrounds it.
      {"kkeyy", "key", "k<key>y"},
      {"text", "", "text"},
  };
  for (const auto& c : cases) {
    const std::string line = FormatLogLine(LogTime(), c.text, c.secret);
    EXPECT_EQ(line.substr(31), std::string(c.logged) + "\r\n") << c.text;
  }
}

TEST(LogText, ProgressTenths) {
  const struct {
    float fraction;
    int tenths;
  } cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.09f, 0}, {0.1f, 1}, {3.0f / 10.0f, 3}, {0.299f, 2},
               // The float just below 0.3 is 0.3 reached through rounding: three tenths.
               {std::nextafter(0.3f, 0.0f), 3}, {0.999f, 9}, {1.0f, 10}, {1.5f, 10}};
  for (const auto& c : cases) EXPECT_EQ(ProgressTenths(c.fraction), c.tenths) << c.fraction;
}

TEST(LogText, NamesAndDurations) {
  EXPECT_EQ(PreviousLogPath("C:\\temp\\Instal.log"), "C:\\temp\\Instal.log.old");
  EXPECT_EQ(FormatSeconds(0), "0.000 s");
  EXPECT_EQ(FormatSeconds(61234), "61.234 s");
}

}  // namespace
