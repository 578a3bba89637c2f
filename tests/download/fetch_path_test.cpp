// The pure halves of a fetch: what is asked for (the plan) and what an answer amounts to (the
// verdict). The transfer between them is tested against real servers in http_transfer_test.
#include <gtest/gtest.h>

#include <string>

#include "fetch/fetch_plan.h"
#include "fetch/fetch_verdict.h"

namespace {

// Sets only the two flags and leaves every other field of FetchWants as its declaration makes it,
// so the cases below differ in nothing but gzip and digest.
FetchWants Wants(bool acceptGzip, bool digestChecked) {
  FetchWants wants;
  wants.acceptGzip = acceptGzip;
  wants.digestChecked = digestChecked;
  return wants;
}

// The headers are compared byte for byte, order and CRLF included, so any change in how PlanFetch
// writes them fails here. Of the four combinations, only the one with both acceptGzip and
// digestChecked adds Accept-Encoding and sets decodeContent.
TEST(FetchPlan, EachPlanSaysWhatIsSent) {
  struct Case {
    const char* name;
    FetchWants wants;
    std::string headers;
    // Whether the plan expects to decode a compressed body; in every row it goes together with the
    // Accept-Encoding line.
    bool decodeContent;
  };
  const Case cases[] = {
      {"plain file", FetchWants{}, "Accept: text/*\r\nUser-Agent:HttpClient\r\n", false},
      {"gzip, digest checked", Wants(true, true),
       "Accept: text/*\r\nUser-Agent:HttpClient\r\nAccept-Encoding: gzip\r\n", true},
      // A manifest has no digest to show that a compressed body arrived whole.
      {"gzip, no digest", Wants(true, false), "Accept: text/*\r\nUser-Agent:HttpClient\r\n", false},
      {"digest, no gzip", Wants(false, true), "Accept: text/*\r\nUser-Agent:HttpClient\r\n", false},
  };
  // The URL must come through unchanged, and the case name is streamed into each failure so a
  // broken row names itself.
  for (const Case& c : cases) {
    const FetchPlan plan = PlanFetch("http://127.0.0.1:28081/zentrix/update/r1/md5.txt", c.wants);
    EXPECT_EQ(plan.url, "http://127.0.0.1:28081/zentrix/update/r1/md5.txt") << c.name;
    EXPECT_EQ(plan.headers, c.headers) << c.name;
    EXPECT_EQ(plan.decodeContent, c.decodeContent) << c.name;
  }
}

// contentLength is raw header text, not a number, so rows can give empty, non-numeric and
// over-32-bit values; by the row names, an empty string stands for a missing header.
FetchAnswer Answer(unsigned status, std::string contentLength, std::string contentEncoding = "") {
  FetchAnswer answer;
  answer.status = status;
  answer.contentLength = std::move(contentLength);
  answer.contentEncoding = std::move(contentEncoding);
  return answer;
}

// Adds a strong ETag; the "past the byte limit" row uses it to show that a validator does not save
// an over-limit body from a restart.
FetchAnswer Validated(FetchAnswer answer) {
  answer.etag = "\"v1\"";
  return answer;
}

ReceivedBody Body(uint64_t bytes, BodyEnd end = BodyEnd::EndOfData) {
  ReceivedBody body;
  body.bytes = bytes;
  body.end = end;
  return body;
}

// AnswerCarriesFile says whether the answer's body is the file at all; JudgeFetch gives the
// verdict from plan, answer and received body. Every row where the body is not carried expects
// RestartFromZero.
TEST(FetchVerdict, EveryRuleInOneTable) {
  const FetchPlan plain = PlanFetch("http://h/f", FetchWants{});
  const FetchPlan gzip = PlanFetch("http://h/f", Wants(true, true));
  struct Case {
    const char* name;
    FetchPlan plan;
    FetchAnswer answer;
    ReceivedBody body;
    bool carriesFile;
    FetchVerdict verdict;
  };
  using V = FetchVerdict;
  // For identity bodies a numeric length must equal the bytes received (99 or 101 against "100"
  // restart), while an empty or non-numeric one leaves the end of data to decide. A status outside
  // 2xx, or any end but EndOfData, restarts even at the full length. A gzip answer's length is the
  // compressed size, so 100 decoded bytes against "40" complete. Encoding names are matched
  // ignoring case and surrounding spaces, and only gzip, to a gzip plan, or identity is carried.
  const Case cases[] = {
      {"identity, length met", plain, Answer(200, "100"), Body(100), true, V::Complete},
      {"identity, no length: ends with the connection", plain, Answer(200, ""), Body(12345), true, V::Complete},
      {"identity, empty body", plain, Answer(200, "0"), Body(0), true, V::Complete},
      {"identity, beyond 4 GiB", plain, Answer(200, "4294967301"), Body(4294967301ULL), true, V::Complete},
      {"identity, cut short", plain, Answer(200, "100"), Body(99), true, V::RestartFromZero},
      {"identity, longer than announced", plain, Answer(200, "100"), Body(101), true, V::RestartFromZero},
      {"identity, length not a number", plain, Answer(200, "abc"), Body(7), true, V::Complete},
      {"any 2xx", plain, Answer(204, ""), Body(0), true, V::Complete},
      {"error page", plain, Answer(404, "35"), Body(0), false, V::RestartFromZero},
      {"server error", plain, Answer(500, "4"), Body(0), false, V::RestartFromZero},
      {"redirect not followed", plain, Answer(302, "0"), Body(0), false, V::RestartFromZero},
      {"read failed", plain, Answer(200, "100"), Body(40, BodyEnd::ReadFailed), true, V::RestartFromZero},
      {"read failed at the announced length", plain, Answer(200, "100"), Body(100, BodyEnd::ReadFailed), true,
       V::RestartFromZero},
      {"write failed", plain, Answer(200, "100"), Body(40, BodyEnd::WriteFailed), true, V::RestartFromZero},
      {"stopped", plain, Answer(200, "100"), Body(40, BodyEnd::Stopped), true, V::RestartFromZero},
      // Never kept to be continued, even from a server that offers ranges.
      {"past the byte limit", plain, Validated(Answer(200, "")), Body(100, BodyEnd::OverLimit), true,
       V::RestartFromZero},
      {"gzip answer decoding past the byte limit", gzip, Answer(200, "40", "gzip"), Body(100, BodyEnd::OverLimit),
       true, V::RestartFromZero},
      {"gzip asked, identity answer keeps the length rule", gzip, Answer(200, "100"), Body(100), true, V::Complete},
      {"gzip asked, identity answer cut short", gzip, Answer(200, "100"), Body(60), true, V::RestartFromZero},
      {"gzip answer: its length is the compressed one", gzip, Answer(200, "40", "gzip"), Body(100), true,
       V::Complete},
      {"gzip answer without a length", gzip, Answer(200, "", "gzip"), Body(100), true, V::Complete},
      // Wine drops both headers from an answer it decodes; the caller's digest decides.
      {"decoded answer without its headers", gzip, Answer(200, ""), Body(100), true, V::Complete},
      {"encoding names are case-blind", gzip, Answer(200, "40", " GZip "), Body(100), true, V::Complete},
      {"x-gzip was not asked for", gzip, Answer(200, "40", "x-gzip"), Body(0), false, V::RestartFromZero},
      {"identity named", gzip, Answer(200, "100", "identity"), Body(100), true, V::Complete},
      {"gzip answer, decoding failed", gzip, Answer(200, "40", "gzip"), Body(50, BodyEnd::ReadFailed), true,
       V::RestartFromZero},
      {"gzip answer, stopped", gzip, Answer(200, "40", "gzip"), Body(50, BodyEnd::Stopped), true, V::RestartFromZero},
      {"gzip answer to a plan that decodes nothing", plain, Answer(200, "40", "gzip"), Body(0), false,
       V::RestartFromZero},
      {"an encoding nobody decodes", gzip, Answer(200, "40", "br"), Body(0), false, V::RestartFromZero},
      {"gzip error page", gzip, Answer(404, "40", "gzip"), Body(0), false, V::RestartFromZero},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerCarriesFile(c.plan, c.answer), c.carriesFile) << c.name;
    EXPECT_EQ(JudgeFetch(c.plan, c.answer, c.body), c.verdict) << c.name;
  }
}

}  // namespace
