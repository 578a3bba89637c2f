/*
 * Checks the pure text builders behind the telemetry reports: the install and beginInstall events,
 * JSON escaping of the version, query-value and path-segment percent-encoding, and the analytics
 * query and statistics record URLs. Each case table pairs an input with the exact text expected,
 * and each loop names the failing input in its message. The query URLs are compared after MaskKey,
 * so the app key shows as <key>.
 */
#include "telemetry/report_text.h"

#include <gtest/gtest.h>

#include <string>

#include "telemetry/report_masks.h"

namespace {

// One elapsed time in milliseconds, with the dt (whole seconds, truncated) and the dtr bucket it
// must produce.
struct DurationCase {
  uint32_t elapsedMs;
  const char* dt;
  const char* dtr;
};

// The pairs sit on both sides of each bucket edge: 30999 ms truncates to 30 s and stays in 0-30s,
// while 31000 ms is 31 s and moves to 30s-1m, so each bucket's upper second is inclusive. The
// largest uint32_t, 4294967295 ms, gives 4294967 s in >20m.
const DurationCase kDurations[] = {
    {0, "0", "0-30s"},          {30999, "30", "0-30s"},     {31000, "31", "30s-1m"},
    {60999, "60", "30s-1m"},    {61000, "61", "1-2m"},      {120999, "120", "1-2m"},
    {121000, "121", "2-3m"},    {180999, "180", "2-3m"},    {181000, "181", "3-5m"},
    {300999, "300", "3-5m"},    {301000, "301", "5-10m"},   {600999, "600", "5-10m"},
    {601000, "601", "10-20m"},  {1200999, "1200", "10-20m"}, {1201000, "1201", ">20m"},
    {0xFFFFFFFFu, "4294967", ">20m"},
};

TEST(ReportTextTest, InstallEventCarriesWholeSecondsAndTheirBucket) {
  for (const DurationCase& c : kDurations) {
    // The expected text also fixes the field order: dt as a bare number, then dtr, then
    // app_version, then product_id, which is quoted as a string.
    EXPECT_EQ(FormatInstallEvent(c.elapsedMs, "1.2.3", 4001),
              std::string("[{\"key\":\"install\",\"count\":1,\"segmentation\":{\"dt\":") + c.dt +
                  ",\"dtr\":\"" + c.dtr + "\",\"app_version\":\"1.2.3\",\"product_id\":\"4001\"}}]")
        << c.elapsedMs << " ms";
  }
}

TEST(ReportTextTest, BeginInstallEventIsExact) {
  EXPECT_EQ(FormatBeginInstallEvent(4001),
            "[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]");
}

struct EscapeCase {
  std::string version;
  std::string inJson;
};

// "嘰" is 0x87 0x5C in GBK: its trail byte is not a backslash to escape.
const EscapeCase kEscapes[] = {
    {"2.0.1", "2.0.1"},
    {"版本二", "版本二"},
    {"嘰1", "嘰1"},
    {"1\"}}],{\"key\":\"x", "1\\\"}}],{\\\"key\\\":\\\"x"},
    {"a\\b", "a\\\\b"},
    {"\t\n\x01\x1f", "\\u0009\\u000a\\u0001\\u001f"},
    {"\x87", "\x87"},
};

TEST(ReportTextTest, VersionIsEscapedAsAJsonStringOnly) {
  for (const EscapeCase& c : kEscapes) {
    EXPECT_EQ(EscapeJsonString(c.version), c.inJson) << c.version;
  }
  // 5000 ms gives dt 5 in 0-30s. The escaped quote stays inside app_version, so the version cannot
  // close its string early.
  EXPECT_EQ(FormatInstallEvent(5000, "a\"b", 4001),
            "[{\"key\":\"install\",\"count\":1,\"segmentation\":{\"dt\":5,\"dtr\":\"0-30s\","
            "\"app_version\":\"a\\\"b\",\"product_id\":\"4001\"}}]");
}

TEST(ReportTextTest, AnalyticsQueryLeavesTheDeviceAndTimeAsGiven) {
  EXPECT_EQ(MaskKey(FormatAnalyticsQuery("127.0.0.3:28083", "0a1b-2C", 1700000000)),
            "http://127.0.0.3:28083/i?app_key=<key>&device_id=0a1b-2C&timestamp=1700000000&events=");
  EXPECT_EQ(MaskKey(FormatAnalyticsQuery("stats.example", "", -5)),
            "http://stats.example/i?app_key=<key>&device_id=&timestamp=-5&events=");
  EXPECT_EQ(MaskKey(FormatAnalyticsQuery("https://a.example", "d", 1)),
            "https://a.example/i?app_key=<key>&device_id=d&timestamp=1&events=");
}

struct QueryValueCase {
  std::string text;
  std::string encoded;
};

// JSON punctuation, quotes and '=' stay literal. Space, '+', '&', '#', '%', backslash, DEL,
// control bytes and bytes above 0x7F become %XX with uppercase hex, and the empty string stays
// empty.
const QueryValueCase kQueryValues[] = {
    {"[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]",
     "[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"4001\"}}]"},
    {"abcdef00-1234-5678-9abc-def012345678", "abcdef00-1234-5678-9abc-def012345678"},
    {"\"a\\\"b\"", "\"a%5C\"b\""},
    {"1.0 beta+2&x=1#f%41", "1.0%20beta%2B2%26x=1%23f%2541"},
    {"\xE7\x89\x88\x7F\x01", "%E7%89%88%7F%01"},
    {"", ""},
};

TEST(ReportTextTest, QueryValuesKeepJsonPunctuationAndEncodeWhatCannotTravel) {
  for (const QueryValueCase& c : kQueryValues) {
    EXPECT_EQ(EncodeQueryValue(c.text), c.encoded) << c.text;
  }
}

struct SegmentCase {
  std::string text;
  std::string encoded;
};

// Only letters, digits and - . _ ~ survive, with their case kept. '/', '?', '=', '#', '%' and
// space are encoded, so "77/../x" cannot climb out of its segment.
const SegmentCase kSegments[] = {
    {"4001", "4001"},
    {"abcdef00-1234-5678-9ABC-def012345678", "abcdef00-1234-5678-9ABC-def012345678"},
    {"00155D010203", "00155D010203"},
    {"", ""},
    {"a.b_c~d", "a.b_c~d"},
    {"77/../x?y=1#z", "77%2F..%2Fx%3Fy%3D1%23z"},
    {"100% sure", "100%25%20sure"},
    {"版", "%B0%E6"},
};

TEST(ReportTextTest, PathSegmentsKeepOnlyUnreservedCharacters) {
  for (const SegmentCase& c : kSegments) {
    EXPECT_EQ(EncodePathSegment(c.text), c.encoded) << c.text;
  }
}

TEST(ReportTextTest, StatisticsRecordUrls) {
  // The record path is statistics/<id>/<0 for begin, 1 for completion>/<device>/install. An empty
  // device leaves an empty segment ("//"), and both the id and the device pass through
  // EncodePathSegment.
  EXPECT_EQ(FormatBeginRecordUrl("127.0.0.3:28083", "77", "abcdef00-1234-5678-9abc-def012345678"),
            "http://127.0.0.3:28083/tools/pustat2/product/statistics/77/0/"
            "abcdef00-1234-5678-9abc-def012345678/install");
  EXPECT_EQ(FormatCompletionRecordUrl("127.0.0.3:28083", "4001", ""),
            "http://127.0.0.3:28083/tools/pustat2/product/statistics/4001/1//install");
  EXPECT_EQ(FormatBeginRecordUrl("h", "7/../../x?", "d e"),
            "http://h/tools/pustat2/product/statistics/7%2F..%2F..%2Fx%3F/0/d%20e/install");
  EXPECT_EQ(FormatCompletionRecordUrl("https://stats.example:8443", "4001", "d"),
            "https://stats.example:8443/tools/pustat2/product/statistics/4001/1/d/install");
}

}  // namespace
