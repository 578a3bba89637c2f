#include "telemetry/analytics_url.h"

#include <windows.h>

#include <ctime>

#include "installer_config.h"
#include "system/product_id.h"
#include "telemetry/report_text.h"

namespace {

// Seconds since 1970 cut to the low 32 bits, read as signed, as the analytics service expects.
int32_t CurrentTimestamp() {
  const auto seconds = static_cast<uint64_t>(std::time(nullptr));
  return static_cast<int32_t>(static_cast<uint32_t>(seconds & 0xFFFFFFFFu));
}

// The URL is composed in UTF-8: the device and the event JSON are converted, then only their
// bytes that could not travel in a request line as they are get percent-encoded.
std::string AnalyticsUrl(const std::string& analyticsHost, const std::string& deviceId,
                         const std::string& eventJson) {
  const std::string device = ToUtf8(deviceId);
  const std::string events = ToUtf8(eventJson);
  if (events.empty() || (device.empty() && !deviceId.empty())) return std::string();
  return FormatAnalyticsQuery(analyticsHost, EncodeQueryValue(device), CurrentTimestamp()) +
         EncodeQueryValue(events);
}

}  // namespace

ReportHosts ConfiguredReportHosts() { return {INSTALLER_STATS_HOST, INSTALLER_ANALYTICS_HOST}; }

std::string ToUtf8(const std::string& ansiText) {
  if (ansiText.empty()) return std::string();
  const int ansiLength = static_cast<int>(ansiText.size());
  const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, ansiText.data(), ansiLength, nullptr, 0);
  if (wideLength <= 0) return std::string();
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  if (::MultiByteToWideChar(CP_ACP, 0, ansiText.data(), ansiLength, &wide[0], wideLength) != wideLength) {
    return std::string();
  }
  const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  if (::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr) !=
      utf8Length) {
    return std::string();
  }
  return utf8;
}

std::string BuildBeginInstallEventUrl(const std::string& deviceId, const ReportHosts& hosts) {
  return AnalyticsUrl(hosts.analytics, deviceId, FormatBeginInstallEvent(PRODUCT_ID));
}

std::string BuildInstallEventUrl(uint32_t elapsedMs, const std::string& deviceId,
                                 const std::string& version, const ReportHosts& hosts) {
  return AnalyticsUrl(hosts.analytics, deviceId, FormatInstallEvent(elapsedMs, version, PRODUCT_ID));
}
