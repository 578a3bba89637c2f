// The resume stage of the fetch path: the plan's Range and If-Range, which answers continue a
// partial file, and the sidecar that keeps what the partial file belongs to.
#include <gtest/gtest.h>

#include <string>

#include "fetch/fetch_plan.h"
#include "fetch/fetch_resume.h"
#include "fetch/fetch_verdict.h"

namespace {

// One URL shared by plans, records and ResumeRecordFor, so a record matches its plan unless a row
// passes another URL.
constexpr char kUrl[] = "http://127.0.0.1:28081/zentrix/update/r1/main.exe";

// Offset comes first: it is how many bytes the partial file holds, and length is the whole file's
// size, so Partial(1000, 1000) is a partial file already complete. The default validator is a
// strong ETag.
ResumeRecord Partial(uint64_t offset, uint64_t length, std::string validator = "\"v1\"", std::string url = kUrl) {
  ResumeRecord record;
  record.url = std::move(url);
  record.validator = std::move(validator);
  record.length = length;
  record.offset = offset;
  return record;
}

// digestChecked follows acceptGzip, so passing true gives wants that would ask for gzip on a whole
// request.
FetchPlan Plan(const ResumeRecord& record, bool acceptGzip = false) {
  FetchWants wants;
  wants.resume = record;
  wants.acceptGzip = acceptGzip;
  wants.digestChecked = acceptGzip;
  return PlanFetch(kUrl, wants);
}

// PlanFetch adds Range and If-Range, and sets resumeFrom, only when the record's URL matches, its
// validator is non-empty, strong and free of line breaks, and offset lies strictly between 0 and
// length. For example, Partial(600, 1000) gives "Range: bytes=600-" with If-Range carrying the
// ETag, while Partial(0, 1000) or Partial(1000, 1000) falls back to the plain headers and
// resumeFrom 0.
TEST(FetchResume, ThePlanContinuesOnlyAPartialFileItCanVouchFor) {
  const std::string plain = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
  struct Case {
    const char* name;
    ResumeRecord record;
    std::string headers;
    // Byte offset the plan continues from; 0 means a whole request.
    uint64_t resumeFrom;
  };
  const Case cases[] = {
      {"nothing yet", ResumeRecord(), plain, 0},
      {"ETag", Partial(600, 1000), plain + "Range: bytes=600-\r\nIf-Range: \"v1\"\r\n", 600},
      {"Last-Modified", Partial(1, 1000, "Sun, 13 Dec 2026 07:00:00 GMT"),
       plain + "Range: bytes=1-\r\nIf-Range: Sun, 13 Dec 2026 07:00:00 GMT\r\n", 1},
      {"beyond 4 GiB", Partial(5000000000ULL, 6000000000ULL),
       plain + "Range: bytes=5000000000-\r\nIf-Range: \"v1\"\r\n", 5000000000ULL},
      {"no validator", Partial(600, 1000, ""), plain, 0},
      {"empty partial file", Partial(0, 1000), plain, 0},
      {"partial file as long as the whole", Partial(1000, 1000), plain, 0},
      {"another URL", Partial(600, 1000, "\"v1\"", "http://127.0.0.2:28082/zentrix/update/r1/main.exe"), plain, 0},
      {"a validator with a line break", Partial(600, 1000, "\"v1\"\r\nX-Evil: 1"), plain, 0},
      // HTTP forbids weak validators in If-Range (a sidecar of an older build may hold one).
      {"weak ETag", Partial(600, 1000, "W/\"v1\""), plain, 0},
  };
  for (const Case& c : cases) {
    const FetchPlan plan = Plan(c.record);
    EXPECT_EQ(plan.headers, c.headers) << c.name;
    EXPECT_EQ(plan.resumeFrom, c.resumeFrom) << c.name;
  }
  // Continued bytes must be the file's own bytes: a ranged request asks for no compression, and
  // a whole one still may. The ranged one still decodes, for a proxy that compresses anyway.
  const FetchPlan ranged = Plan(Partial(600, 1000), true);
  EXPECT_EQ(ranged.headers, plain + "Range: bytes=600-\r\nIf-Range: \"v1\"\r\n");
  EXPECT_TRUE(ranged.decodeContent);
  const FetchPlan whole = Plan(ResumeRecord(), true);
  EXPECT_EQ(whole.headers, plain + "Accept-Encoding: gzip\r\n");
  EXPECT_TRUE(whole.decodeContent);
}

// Defaults are no Content-Range, a strong ETag and no encoding; an empty string stands for the
// header missing.
FetchAnswer Answer(unsigned status, std::string contentLength, std::string contentRange = "",
                   std::string etag = "\"v1\"", std::string contentEncoding = "") {
  FetchAnswer answer;
  answer.status = status;
  answer.contentLength = std::move(contentLength);
  answer.contentRange = std::move(contentRange);
  answer.etag = std::move(etag);
  answer.contentEncoding = std::move(contentEncoding);
  return answer;
}

ReceivedBody Body(uint64_t bytes, BodyEnd end = BodyEnd::EndOfData) {
  ReceivedBody body;
  body.bytes = bytes;
  body.end = end;
  return body;
}

// PlaceBody says where the body goes (appended to the partial file, written from zero, or
// nowhere), and JudgeFetch gives the verdict. ResumeLater marks a partial file worth keeping: a
// cut body with a usable validator and length, or an error status to a ranged request, which
// leaves the partial file untouched.
TEST(FetchResume, EveryAnswerToARangedRequest) {
  const FetchPlan ranged = Plan(Partial(600, 1000));
  const FetchPlan whole = Plan(ResumeRecord());
  const FetchPlan gzipWhole = Plan(ResumeRecord(), true);
  const FetchPlan rangedDigest = Plan(Partial(600, 1000), true);
  struct Case {
    const char* name;
    FetchPlan plan;
    FetchAnswer answer;
    ReceivedBody body;
    BodyPlacement placement;
    FetchVerdict verdict;
  };
  using P = BodyPlacement;
  using V = FetchVerdict;
  // For the ranged plan from 600 of 1000, a 206 is appended only if its Content-Range starts at
  // 600, its total is 1000 or unknown, it has no encoding, and its ETag is "\"v1\"" or absent; any
  // other 206, and any 206 to a whole plan, places nothing and restarts. A cut 200 resumes later
  // only with a validator free of line breaks, a numeric length and no compression, after a short
  // end, a read failure or a stop; a write failure restarts.
  const Case cases[] = {
      {"206 from the partial file's end", ranged, Answer(206, "400", "bytes 600-999/1000"), Body(400), P::Append,
       V::Complete},
      {"206, total unknown", ranged, Answer(206, "400", "bytes 600-999/*"), Body(400), P::Append, V::Complete},
      {"206 cut again", ranged, Answer(206, "400", "bytes 600-999/1000"), Body(100, BodyEnd::ReadFailed), P::Append,
       V::ResumeLater},
      {"206 from elsewhere", ranged, Answer(206, "500", "bytes 500-999/1000"), Body(0), P::None, V::RestartFromZero},
      {"206 for another whole length", ranged, Answer(206, "400", "bytes 600-1199/1200"), Body(0), P::None,
       V::RestartFromZero},
      {"206 without Content-Range", ranged, Answer(206, "400"), Body(0), P::None, V::RestartFromZero},
      {"206 compressed", ranged, Answer(206, "400", "bytes 600-999/1000", "\"v1\"", "gzip"), Body(0), P::None,
       V::RestartFromZero},
      {"206 nobody asked for", whole, Answer(206, "400", "bytes 600-999/1000"), Body(0), P::None, V::RestartFromZero},
      {"200: no ranges, or the file changed", ranged, Answer(200, "1000"), Body(1000), P::FromZero, V::Complete},
      {"200 cut, with a validator", ranged, Answer(200, "1000"), Body(300, BodyEnd::ReadFailed), P::FromZero,
       V::ResumeLater},
      {"206 of another version: its ETag changed", ranged, Answer(206, "400", "bytes 600-999/1000", "\"v2\""),
       Body(0), P::None, V::RestartFromZero},
      {"206 without an ETag", ranged, Answer(206, "400", "bytes 600-999/1000", ""), Body(400), P::Append,
       V::Complete},
      // A proxy that compresses every answer: decoded, the 200 is the file from zero, at once.
      {"200 compressed to a ranged request", rangedDigest, Answer(200, "400", "", "\"v1\"", "gzip"), Body(1000),
       P::FromZero, V::Complete},
      {"200 in a coding nobody decodes drops the partial file", ranged,
       Answer(200, "400", "", "\"v1\"", "br"), Body(0), P::None, V::RestartFromZero},
      {"416", ranged, Answer(416, "0", "bytes */1000"), Body(0), P::None, V::RestartFromZero},
      {"an error page leaves the partial file for the next try", ranged, Answer(503, "20"), Body(0), P::None,
       V::ResumeLater},
      {"identity, cut short with an ETag", whole, Answer(200, "1000"), Body(600), P::FromZero, V::ResumeLater},
      {"identity, stopped", whole, Answer(200, "1000"), Body(600, BodyEnd::Stopped), P::FromZero, V::ResumeLater},
      {"identity, cut, Last-Modified only", whole,
       [] {
         // Clears the ETag and sets only Last-Modified, showing that a date alone is enough to
         // resume later.
         FetchAnswer a = Answer(200, "1000", "", "");
         a.lastModified = "Sun, 13 Dec 2026 07:00:00 GMT";
         return a;
       }(),
       Body(600, BodyEnd::ReadFailed), P::FromZero, V::ResumeLater},
      {"identity, cut, no validator", whole, Answer(200, "1000", "", ""), Body(600, BodyEnd::ReadFailed), P::FromZero,
       V::RestartFromZero},
      {"identity, cut, an ETag with a line break", whole, Answer(200, "1000", "", "\"v1\"\r\nX-Evil: 1"),
       Body(600, BodyEnd::ReadFailed), P::FromZero, V::RestartFromZero},
      {"identity, cut, no length", whole, Answer(200, ""), Body(600, BodyEnd::ReadFailed), P::FromZero,
       V::RestartFromZero},
      {"compressed and cut: never continued", gzipWhole, Answer(200, "1000", "", "\"v1\"", "gzip"),
       Body(600, BodyEnd::ReadFailed), P::FromZero, V::RestartFromZero},
      {"write failed", whole, Answer(200, "1000"), Body(600, BodyEnd::WriteFailed), P::FromZero, V::RestartFromZero},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceBody(c.plan, c.answer), c.placement) << c.name;
    EXPECT_EQ(JudgeFetch(c.plan, c.answer, c.body), c.verdict) << c.name;
  }
}

// ResumeRecordFor prefers a strong ETag, else Last-Modified trimmed of surrounding spaces. It
// takes the whole length from Content-Length on a 200 and from Content-Range's total on a 206, so
// 600-999/1000 yields 1000. A weak ETag with no date, a line break, a missing length, an unknown
// total or a gzip coding leaves the validator empty, meaning no resumption.
TEST(FetchResume, TheRecordOfAnAnswer) {
  struct Case {
    const char* name;
    FetchAnswer answer;
    std::string validator;
    uint64_t length;
  };
  FetchAnswer both = Answer(200, "1000");
  both.lastModified = "Sun, 13 Dec 2026 07:00:00 GMT";
  FetchAnswer dateOnly = Answer(200, "1000", "", "");
  dateOnly.lastModified = " Sun, 13 Dec 2026 07:00:00 GMT ";
  FetchAnswer weakAndDate = Answer(200, "1000", "", "W/\"x\"");
  weakAndDate.lastModified = "Sun, 13 Dec 2026 07:00:00 GMT";
  const Case cases[] = {
      {"ETag wins", both, "\"v1\"", 1000},
      {"Last-Modified without ETag", dateOnly, "Sun, 13 Dec 2026 07:00:00 GMT", 1000},
      {"weak ETag: Last-Modified instead", weakAndDate, "Sun, 13 Dec 2026 07:00:00 GMT", 1000},
      {"weak ETag alone: no resumption", Answer(200, "7", "", "W/\"x\""), "", 0},
      {"206: the whole length", Answer(206, "400", "bytes 600-999/1000"), "\"v1\"", 1000},
      {"206 with an unknown whole", Answer(206, "400", "bytes 600-999/*"), "", 0},
      {"no validator", Answer(200, "1000", "", ""), "", 0},
      {"an ETag with a line break", Answer(200, "1000", "", "\"v1\"\nX-Evil: 1"), "", 0},
      {"no length", Answer(200, ""), "", 0},
      {"gzip", Answer(200, "1000", "", "\"v1\"", "gzip"), "", 0},
      {"identity coding", Answer(200, "1000", "", "\"v1\"", "identity"), "\"v1\"", 1000},
  };
  for (const Case& c : cases) {
    const ResumeRecord record = ResumeRecordFor(kUrl, c.answer);
    EXPECT_EQ(record.validator, c.validator) << c.name;
    // Length is pinned only when a validator was kept; a record without one is never used to
    // resume.
    if (!c.validator.empty()) {
      EXPECT_EQ(record.length, c.length) << c.name;
    }
    // The URL comes from the argument in every row, whatever the answer holds.
    EXPECT_EQ(record.url, kUrl) << c.name;
  }
}

TEST(FetchResume, ContentRanges) {
  struct Case {
    const char* text;
    bool valid;
    uint64_t first, last, total;
    bool totalKnown;
  };
  const Case cases[] = {
      {"bytes 0-9/10", true, 0, 9, 10, true},
      {" bytes 600-999/1000 ", true, 600, 999, 1000, true},
      {"bytes 5-9/*", true, 5, 9, 0, false},
      {"bytes 4294967296-8589934591/8589934592", true, 4294967296ULL, 8589934591ULL, 8589934592ULL, true},
      {"bytes */1000", false, 0, 0, 0, false},
      {"bytes 9-5/10", false, 0, 0, 0, false},
      {"bytes 0-9/9", false, 0, 0, 0, false},
      {"items 0-9/10", false, 0, 0, 0, false},
      {"bytes 0-9", false, 0, 0, 0, false},
      {"bytes -5-9/10", false, 0, 0, 0, false},
      {"", false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ContentRange range;
    // ASSERT ends the test on a wrong validity, since the fields mean nothing once parsing has
    // failed.
    ASSERT_EQ(ParseContentRange(c.text, range), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(range.first, c.first) << c.text;
    EXPECT_EQ(range.last, c.last) << c.text;
    EXPECT_EQ(range.totalKnown, c.totalKnown) << c.text;
    // total is compared only when known; for "*" its value is not pinned.
    if (c.totalKnown) {
      EXPECT_EQ(range.total, c.total) << c.text;
    }
  }
}

// The sidecar is three CRLF-ended lines, url, validator and length, in that order, and high bytes
// in the URL pass through unchanged, so parsing the formatted text gives back the same three
// fields.
TEST(FetchResume, TheSidecarKeepsUrlValidatorAndLength) {
  const ResumeRecord record = Partial(0, 41943040, "\"5f1-65a\"", "http://h/zentrix/update/r1/data/\x81\x5C.csv");
  const std::string text = FormatResumeSidecar(record);
  EXPECT_EQ(text, "url=http://h/zentrix/update/r1/data/\x81\x5C.csv\r\nvalidator=\"5f1-65a\"\r\nlength=41943040\r\n");
  ResumeRecord read;
  ASSERT_TRUE(ParseResumeSidecar(text, read));
  EXPECT_EQ(read.url, record.url);
  EXPECT_EQ(read.validator, record.validator);
  EXPECT_EQ(read.length, record.length);
  // A sidecar missing any of the three keys, lacking the final CRLF, or with a length that is not
  // all digits is refused. A refused parse leaves the record's length as it was.
  for (const char* broken : {"", "url=x\r\nvalidator=v\r\n", "url=x\r\nvalidator=v\r\nlength=12a\r\n",
                             "url=x\r\nvalidator=v\r\nlength=12", "garbage\r\n", "url=x\r\nlength=12\r\n",
                             "validator=v\r\nlength=12\r\n"}) {
    ResumeRecord untouched = record;
    EXPECT_FALSE(ParseResumeSidecar(broken, untouched)) << broken;
    EXPECT_EQ(untouched.length, record.length) << broken;
  }
  // The sidecar sits beside the target, named by appending a fixed suffix to its full path.
  EXPECT_EQ(ResumeSidecarPath("C:\\b\\data\\update\\main.exe"), "C:\\b\\data\\update\\main.exe.instal-resume");
}

}  // namespace
