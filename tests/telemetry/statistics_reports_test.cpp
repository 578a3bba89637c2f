/*
 * Runs the statistics and analytics reports against a recording test server taken from the STATS
 * environment setting, and compares the request lines it received. The begin record depends on a
 * campaign id read from the install folder's data\productid.xml, while the beginInstall event is
 * sent at once. The completion report runs on its own thread, sends the install event and then the
 * completion record, and writes the elapsed install time as UseTime into the staging folder's
 * version.ini. The timestamp and the dt seconds vary from run to run, so they are masked or taken
 * out before each exact comparison.
 */
#include "telemetry/statistics_reports.h"

#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/handle.h"
#include "support/test_server_client.h"
#include "support/scratch_folder.h"
#include "telemetry/report_masks.h"

namespace {

const char kDevice[] = "abcdef00-1234-5678-9abc-def012345678";

// One recording test server plays both the statistics and the analytics host, as in the default
// configuration, so the order of all reports shows in its record.
class StatisticsReportsTest : public ::testing::Test {
 protected:
  // Each test first asserts that the server is configured and answers Reset. The request lists
  // below assume the record then holds only this test's traffic.
  void SetUp() override {
    ASSERT_TRUE(server_.valid()) << "run through tests/support/with_servers.py --server stats=...";
    ASSERT_TRUE(server_.Reset()) << "the recording server does not answer at " << server_.hostPort();
  }

  // "GET <target>" of every request the server received in this test, in order.
  std::vector<std::string> Requests() const {
    // Keeps each head only up to its first CRLF, which is the request line.
    std::vector<std::string> lines;
    const int count = server_.RequestCount();
    for (int i = 0; i < count; ++i) {
      const std::string head = server_.RequestHead("", i);
      lines.push_back(head.substr(0, head.find("\r\n")));
    }
    return lines;
  }

  const TestServerClient server_ = TestServerClient::FromEnvironment("STATS");
  // The same host:port, given without a scheme, serves as both the statistics and the analytics
  // host.
  const ReportHosts hosts_ = {server_.hostPort(), server_.hostPort()};
  const ScratchFolder scratch_{"statistics_reports_test"};
};

void WriteCampaignFile(const std::string& installDir, const std::string& content) {
  ::CreateDirectoryA((installDir + "\\data").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(installDir + "\\data\\productid.xml", content));
}

TEST_F(StatisticsReportsTest, BeginRecordCarriesTheEarlierCampaign) {
  // Spaces around the id inside <campaignId> are dropped, so " 77 " becomes the path segment 77.
  // The 0 after it marks a begin record.
  WriteCampaignFile(scratch_.path(), "<campaignId> 77 </campaignId>");
  SendBeginRecord(scratch_.path(), kDevice, hosts_);
  EXPECT_EQ(Requests(), std::vector<std::string>{
                               "GET /tools/pustat2/product/statistics/77/0/"
                               "abcdef00-1234-5678-9abc-def012345678/install"});
}

TEST_F(StatisticsReportsTest, NoCampaignNoBeginRecord) {
  SendBeginRecord(scratch_.path(), kDevice, hosts_);  // a first installation: no file
  WriteCampaignFile(scratch_.path(), "<campaignId></campaignId>");
  SendBeginRecord(scratch_.path(), kDevice, hosts_);
  // Neither a missing file nor an empty campaignId produces any request.
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

TEST_F(StatisticsReportsTest, CampaignAndDeviceStayInsideTheirPathSegments) {
  // Slashes, '?', '#', space and '%' from the file or the device id are percent-encoded, so each
  // value stays a single segment.
  WriteCampaignFile(scratch_.path(), "<campaignId>7/../../x?y#z</campaignId>");
  SendBeginRecord(scratch_.path(), "a b%", hosts_);
  EXPECT_EQ(Requests(), std::vector<std::string>{
                               "GET /tools/pustat2/product/statistics/7%2F..%2F..%2Fx%3Fy%23z/0/"
                               "a%20b%25/install"});
}

TEST_F(StatisticsReportsTest, BeginInstallEvent) {
  // The times taken before and after the call are handed to MaskKeyAndTime, and the expected text
  // shows the timestamp as <t>.
  const long long before = std::time(nullptr);
  SendBeginInstallEvent(kDevice, hosts_);
  const long long after = std::time(nullptr);
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(MaskKeyAndTime(requests[0], before, after),
            "GET /i?app_key=<key>&device_id=abcdef00-1234-5678-9abc-def012345678&timestamp=<t>"
            "&events=[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]");
}

// Runs ReportCompletion on its own thread, as the finalisation starts it, and waits for it.
void RunCompletionThread(CompletionReport* report) {
  // The test frees the report only when no thread could be started; otherwise the test never
  // deletes it.
  const uintptr_t handle = _beginthreadex(nullptr, 0, ReportCompletion, report, 0, nullptr);
  if (!handle) delete report;
  ASSERT_NE(handle, 0u);
  const UniqueKernelHandle thread(reinterpret_cast<HANDLE>(handle));
  // The 60 s bound turns a hanging report into a failure instead of a stuck test run.
  ASSERT_EQ(::WaitForSingleObject(thread.get(), 60000), WAIT_OBJECT_0) << "the report thread hangs";
}

// The number after "dt": in the request, replaced by "<dt>"; -1 when absent.
int TakeSeconds(std::string& request) {
  // Parses up to the next comma. For example, "dt":37,"dtr" returns 37 and leaves "dt":<dt>,"dtr",
  // so the rest of the request can be compared exactly.
  const std::string field = "\"dt\":";
  const std::size_t at = request.find(field);
  if (at == std::string::npos) return -1;
  const std::size_t digits = at + field.size();
  const std::size_t end = request.find(',', digits);
  const int seconds = std::atoi(request.substr(digits, end - digits).c_str());
  request.replace(digits, end - digits, "<dt>");
  return seconds;
}

std::string UseTimeIn(const std::string& versionIni) {
  char text[64] = {};
  ::GetPrivateProfileStringA("Instal", "UseTime", "", text, sizeof text, versionIni.c_str());
  return text;
}

TEST_F(StatisticsReportsTest, CompletionSendsTheInstallEventAndRecordThenWritesUseTime) {
  const std::string staging = scratch_.path();
  // A quote and a GBK character whose trail byte is 0x5C, so JSON escaping shows in the request.
  ASSERT_TRUE(WriteBytes(staging + "\\update.ini", "[Version]\r\nVersion=2.0\"嘰\r\n"));
  ASSERT_TRUE(WriteBytes(staging + "\\version.ini", "[VersionInfo]\r\nCurrentVersion=2.0\r\n"));

  auto* report = new CompletionReport;
  report->stagingDir = staging;
  report->deviceId = kDevice;
  report->productId = "4001";
  // A start 31000 ms in the past puts dt at 31 s or more, the first second of the 30s-1m bucket.
  // The upper check at 60 leaves room for a slow run.
  report->installStartTick = ::GetTickCount() - 31000;
  report->hosts = hosts_;
  const long long before = std::time(nullptr);
  RunCompletionThread(report);
  const long long after = std::time(nullptr);

  std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  const int seconds = TakeSeconds(requests[0]);
  EXPECT_GE(seconds, 31);
  EXPECT_LE(seconds, 60) << "30s-1m is the expected bucket";
  // The version from update.ini is JSON-escaped first and then query-encoded. Its quote becomes \"
  // and that backslash travels as %5C, while its bytes above 0x7F are percent-encoded.
  EXPECT_EQ(MaskKeyAndTime(requests[0], before, after),
            "GET /i?app_key=<key>&device_id=abcdef00-1234-5678-9abc-def012345678&timestamp=<t>"
            "&events=[{\"key\":\"install\",\"count\":1,\"segmentation\":{\"dt\":<dt>,\"dtr\":\"30s-1m\","
            "\"app_version\":\"2.0%5C\"%E5%98%B0\",\"product_id\":\"4001\"}}]");
  EXPECT_EQ(requests[1],
            "GET /tools/pustat2/product/statistics/4001/1/abcdef00-1234-5678-9abc-def012345678/install");

  const std::string useTime = UseTimeIn(staging + "\\version.ini");
  // UseTime is in milliseconds, and its whole seconds must equal the dt that was sent; for
  // example, 31500 must match dt 31.
  EXPECT_EQ(std::atoi(useTime.c_str()) / 1000, seconds) << "UseTime " << useTime;
  char current[64] = {};
  ::GetPrivateProfileStringA("VersionInfo", "CurrentVersion", "", current, sizeof current,
                             (staging + "\\version.ini").c_str());
  EXPECT_STREQ(current, "2.0") << "the version record stays beside UseTime";
}

TEST_F(StatisticsReportsTest, CompletionWithoutDeviceOrVersion) {
  auto* report = new CompletionReport;
  report->stagingDir = scratch_.path();  // no update.ini
  report->productId = "4001";
  // A start tick of now keeps dt near 0, in the 0-30s bucket.
  report->installStartTick = ::GetTickCount();
  report->hosts = hosts_;
  const long long before = std::time(nullptr);
  RunCompletionThread(report);
  const long long after = std::time(nullptr);

  std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_LE(TakeSeconds(requests[0]), 30);
  // With no device id the query carries an empty device_id= and the record an empty segment. With
  // no update.ini the version sent is "last".
  EXPECT_EQ(MaskKeyAndTime(requests[0], before, after),
            "GET /i?app_key=<key>&device_id=&timestamp=<t>&events=[{\"key\":\"install\",\"count\":1,"
            "\"segmentation\":{\"dt\":<dt>,\"dtr\":\"0-30s\",\"app_version\":\"last\",\"product_id\":\"4001\"}}]");
  EXPECT_EQ(requests[1], "GET /tools/pustat2/product/statistics/4001/1//install");
  // Milliseconds since the start, which was just now: within the "0-30s" the report gave.
  const std::string useTime = UseTimeIn(scratch_.path() + "\\version.ini");
  ASSERT_FALSE(useTime.empty());
  // Only digits are accepted: no sign, unit or fraction.
  EXPECT_EQ(useTime.find_first_not_of("0123456789"), std::string::npos) << useTime;
  EXPECT_LE(std::atoll(useTime.c_str()), 30000) << useTime;
}

}  // namespace
