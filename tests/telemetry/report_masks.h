// Analytics URLs carry the build's key and the current time. Tests compare them with both masked:
// the key must never reach a test log, and the time is only checked to lie in a range.
#pragma once

#include <cstdlib>
#include <string>

#include "installer_config.h"

// Every occurrence of the key becomes "<key>".
inline std::string MaskKey(std::string text) {
  const std::string key = INSTALLER_ANALYTICS_KEY;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "<key>");
  }
  return text;
}

// The key masked and the timestamp's digits replaced by "<t>" when they lie in [from, to];
// otherwise the digits stay and " (timestamp out of range)" is appended.
inline std::string MaskKeyAndTime(const std::string& url, long long from, long long to) {
  std::string masked = MaskKey(url);
  const std::string field = "&timestamp=";
  const std::size_t start = masked.find(field);
  const std::size_t end = masked.find("&events=");
  if (start == std::string::npos || end == std::string::npos || end < start) return masked;
  const std::size_t digitsAt = start + field.size();
  const std::string digits = masked.substr(digitsAt, end - digitsAt);
  const long long stamp = std::atoll(digits.c_str());
  if (digits.empty() || stamp < from || stamp > to) return masked + " (timestamp out of range)";
  return masked.replace(digitsAt, digits.size(), "<t>");
}
