// The analytics URLs: the event JSON after the query, the whole URL converted to UTF-8.
#pragma once

#include <cstdint>
#include <string>

// Where the requests go; the build's configured hosts unless a caller (a test) says otherwise.
struct ReportHosts {
  std::string statistics;  // host[:port] of the statistics API
  std::string analytics;   // host[:port] serving the analytics endpoint /i
};
ReportHosts ConfiguredReportHosts();

// ANSI code page text as UTF-8; empty when the conversion fails.
std::string ToUtf8(const std::string& ansiText);

// The complete analytics URLs, stamped with the current time: the device identifier and the event
// JSON in UTF-8, with the bytes a request line cannot carry as they are percent-encoded (see
// EncodeQueryValue). They carry the analytics key: never print or log them.
std::string BuildBeginInstallEventUrl(const std::string& deviceId,
                                      const ReportHosts& hosts = ConfiguredReportHosts());
std::string BuildInstallEventUrl(uint32_t elapsedMs, const std::string& deviceId,
                                 const std::string& version,
                                 const ReportHosts& hosts = ConfiguredReportHosts());
