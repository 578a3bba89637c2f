// The statistics records and analytics events an installation sends. Every request goes out once
// through VisitUrl: the sender blocks for it, ignores the answer and never retries.
#pragma once

#include <cstdint>
#include <string>

#include "telemetry/analytics_url.h"

// The campaign begin record, sent only when installDir\data\productid.xml names a campaign (an
// earlier installation left it). Blocks for the request.
void SendBeginRecord(const std::string& installDir, const std::string& deviceId,
                     const ReportHosts& hosts = ConfiguredReportHosts());

// The beginInstall event. Blocks for the request.
void SendBeginInstallEvent(const std::string& deviceId,
                           const ReportHosts& hosts = ConfiguredReportHosts());

// What the completion report needs; none of it changes after the download phase.
struct CompletionReport {
  std::string stagingDir;
  std::string deviceId;
  std::string productId;          // decimal text of PRODUCT_ID
  uint32_t installStartTick = 0;  // GetTickCount when the install thread began
  ReportHosts hosts = ConfiguredReportHosts();
};

// Thread procedure for _beginthreadex; takes ownership of a CompletionReport created with new.
// Sends the install event and the completion record, then writes the elapsed milliseconds as
// [Instal] UseTime into stagingDir\version.ini. Nobody needs to wait for it.
unsigned __stdcall ReportCompletion(void* completionReport);

// [Instal] UseTime = elapsedMs ("%d") in the INI file at versionIniPath.
void WriteUseTime(const std::string& versionIniPath, uint32_t elapsedMs);
