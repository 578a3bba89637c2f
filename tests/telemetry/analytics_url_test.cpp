/*
 * Tests ToUtf8 under the Chinese ANSI code page and the two event URL builders. Each URL passes
 * through MaskKeyAndTime, which hides the key and checks that the timestamp lies between clock
 * readings taken just before and just after the build. The expected strings show the query layout
 * and the JSON events, including the segmentation fields.
 */
#include "telemetry/analytics_url.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "telemetry/report_masks.h"

namespace {

// Both expected URLs go to the second host of this pair.
const ReportHosts kHosts = {"127.0.0.3:28083", "127.0.0.4:28084"};

TEST(AnalyticsUrlTest, ToUtf8ConvertsFromTheAnsiCodePage) {
  // The expected UTF-8 bytes assume code page 936 input, so every check stops if another code page
  // is active.
  ASSERT_EQ(::GetACP(), 936u) << "the tests run with the Chinese locale";
  EXPECT_EQ(ToUtf8("版本"), "\xE7\x89\x88\xE6\x9C\xAC");
  EXPECT_EQ(ToUtf8("嘰"), "\xE5\x98\xB0");
  // ASCII text, quotes and brackets included, passes through unchanged.
  EXPECT_EQ(ToUtf8("[{\"a\":1}]"), "[{\"a\":1}]");
  EXPECT_EQ(ToUtf8(""), "");
}

// The version's UTF-8 bytes are percent-encoded: raw, the HTTP client would read them in the ANSI
// code page and send other bytes.
TEST(AnalyticsUrlTest, InstallEventUrlCarriesAChineseVersionAsUtf8) {
  const long long before = std::time(nullptr);
  // 31000 shows up as dt 31 with the bucket 30s-1m.
  const std::string url = BuildInstallEventUrl(31000, "dev-1", "版本嘰", kHosts);
  const long long after = std::time(nullptr);
  EXPECT_EQ(MaskKeyAndTime(url, before, after),
            "http://127.0.0.4:28084/i?app_key=<key>&device_id=dev-1&timestamp=<t>&events="
            "[{\"key\":\"install\",\"count\":1,\"segmentation\":{\"dt\":31,\"dtr\":\"30s-1m\","
            "\"app_version\":\"%E7%89%88%E6%9C%AC%E5%98%B0\",\"product_id\":\"4001\"}}]");
}

TEST(AnalyticsUrlTest, BeginInstallEventUrlWithAnEmptyDevice) {
  const long long before = std::time(nullptr);
  // An empty device leaves device_id= with nothing after it. The beginInstall event carries only
  // product_id in its segmentation.
  const std::string url = BuildBeginInstallEventUrl("", kHosts);
  const long long after = std::time(nullptr);
  EXPECT_EQ(MaskKeyAndTime(url, before, after),
            "http://127.0.0.4:28084/i?app_key=<key>&device_id=&timestamp=<t>&events="
            "[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]");
}

}  // namespace
