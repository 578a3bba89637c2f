/*
 * Sends the per-installation reports. The two begin requests block the caller's thread. A
 * completion thread times the install, sends its event and record, and then stores the elapsed
 * time.
 */
#include "telemetry/statistics_reports.h"

#include <windows.h>

#include <memory>

#include "fetch/http_transfer.h"
#include "download/manifests.h"
#include "system/campaign_file.h"
#include "telemetry/report_text.h"

void SendBeginRecord(const std::string& installDir, const std::string& deviceId, const ReportHosts& hosts) {
  const std::string campaignId = ReadCampaignId(installDir + "\\data\\productid.xml");
  if (campaignId.empty()) return;
  VisitUrl(FormatBeginRecordUrl(hosts.statistics, campaignId, deviceId));
}

void SendBeginInstallEvent(const std::string& deviceId, const ReportHosts& hosts) {
  VisitUrl(BuildBeginInstallEventUrl(deviceId, hosts));
}

unsigned __stdcall ReportCompletion(void* completionReport) {
  // Owning the report from the first line frees it on every path, the caught exception included.
  const std::unique_ptr<CompletionReport> report(static_cast<CompletionReport*>(completionReport));
  // An exception leaving a thread procedure ends the whole process; a lost report must not.
  try {
    // Unsigned subtraction survives the tick counter's wrap: a start of 0xFFFFFF00 and a current
    // tick of 0x100 give 0x200, which is 512 ms.
    const uint32_t elapsedMs = ::GetTickCount() - report->installStartTick;
    const std::string version = ReadManifestVersion(report->stagingDir);
    VisitUrl(BuildInstallEventUrl(elapsedMs, report->deviceId, version, report->hosts));
    VisitUrl(FormatCompletionRecordUrl(report->hosts.statistics, report->productId, report->deviceId));
    // Runs only when both requests returned normally; an exception skips it.
    WriteUseTime(report->stagingDir + "\\version.ini", elapsedMs);
  } catch (...) {
  }
  return 0;
}

void WriteUseTime(const std::string& versionIniPath, uint32_t elapsedMs) {
  const std::string text = std::to_string(static_cast<int32_t>(elapsedMs));
  ::WritePrivateProfileStringA("Instal", "UseTime", text.c_str(), versionIniPath.c_str());
}
