// The pure halves of a fetch: what is asked for (the plan) and what an answer amounts to (the
// verdict). The transfer between them is tested against real servers in http_transfer_test.
#include <gtest/gtest.h>

#include <string>

#include "download/fetch_plan.h"
#include "download/fetch_verdict.h"

namespace {

TEST(FetchPlan, EachPlanSaysWhatIsSent) {
  struct Case {
    const char* name;
    FetchWants wants;
    std::string headers;
    bool decodeContent;
  };
  const Case cases[] = {
      {"plain file", FetchWants{}, "Accept: text/*\r\nUser-Agent:HttpClient\r\n", false},
  };
  for (const Case& c : cases) {
    const FetchPlan plan = PlanFetch("http://127.0.0.1:28081/zentrix/update/r1/md5.txt", c.wants);
    EXPECT_EQ(plan.url, "http://127.0.0.1:28081/zentrix/update/r1/md5.txt") << c.name;
    EXPECT_EQ(plan.headers, c.headers) << c.name;
    EXPECT_EQ(plan.decodeContent, c.decodeContent) << c.name;
  }
}

FetchAnswer Answer(unsigned status, std::string contentLength, std::string contentEncoding = "") {
  FetchAnswer answer;
  answer.status = status;
  answer.contentLength = std::move(contentLength);
  answer.contentEncoding = std::move(contentEncoding);
  return answer;
}

ReceivedBody Body(uint64_t bytes, BodyEnd end = BodyEnd::EndOfData) {
  ReceivedBody body;
  body.bytes = bytes;
  body.end = end;
  return body;
}

TEST(FetchVerdict, EveryRuleInOneTable) {
  const FetchPlan plain = PlanFetch("http://h/f", FetchWants{});
  struct Case {
    const char* name;
    FetchPlan plan;
    FetchAnswer answer;
    ReceivedBody body;
    bool carriesFile;
    FetchVerdict verdict;
  };
  using V = FetchVerdict;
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerCarriesFile(c.plan, c.answer), c.carriesFile) << c.name;
    EXPECT_EQ(JudgeFetch(c.plan, c.answer, c.body), c.verdict) << c.name;
  }
}

}  // namespace
