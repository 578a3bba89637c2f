#include "fetch/fetch_verdict.h"

#include "fetch/fetch_resume.h"
#include "text/gbk_text.h"
#include "fetch/http_rules.h"

namespace {

enum class Coding { Identity, Gzip, Other };

Coding CodingOf(const FetchAnswer& answer) {
  std::string coding = TrimWhiteSpace(answer.contentEncoding);
  for (char& c : coding) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (coding.empty() || coding == "identity") return Coding::Identity;
  // Only the coding asked for: the platform need not decode aliases such as x-gzip.
  if (coding == "gzip") return Coding::Gzip;
  return Coding::Other;
}

bool RangeContinuesPlan(const FetchPlan& plan, const FetchAnswer& answer) {
  ContentRange range;
  // Encoded bytes cannot continue the decoded bytes on disk.
  if (plan.resumeFrom == 0 || CodingOf(answer) != Coding::Identity) return false;
  if (!ParseContentRange(answer.contentRange, range)) return false;
  if (range.first != plan.resumeFrom) return false;
  // A server that sends a range of another version (a cache that ignores If-Range) names it by
  // its ETag; only a range of the recorded version continues the partial file.
  const std::string etag = TrimWhiteSpace(answer.etag);
  const bool recordedEtag = !plan.resumeValidator.empty() && plan.resumeValidator[0] == '"';
  if (recordedEtag && !etag.empty() && etag != plan.resumeValidator) return false;
  return !range.totalKnown || range.total == plan.resumeLength;
}

}  // namespace

bool AnswerCarriesFile(const FetchPlan& plan, const FetchAnswer& answer) {
  if (answer.status == 206) return RangeContinuesPlan(plan, answer);
  // An error page is not the file that was asked for, and neither is an encoding nobody decodes.
  if (!IsSuccessStatus(answer.status)) return false;
  const Coding coding = CodingOf(answer);
  return coding == Coding::Identity || (coding == Coding::Gzip && plan.decodeContent);
}

BodyPlacement PlaceBody(const FetchPlan& plan, const FetchAnswer& answer) {
  if (!AnswerCarriesFile(plan, answer)) return BodyPlacement::None;
  return answer.status == 206 ? BodyPlacement::Append : BodyPlacement::FromZero;
}

FetchVerdict JudgeFetch(const FetchPlan& plan, const FetchAnswer& answer, const ReceivedBody& body) {
  if (!AnswerCarriesFile(plan, answer)) {
    // An error page to a ranged request left the partial file as it was; a 416, a 206 that does
    // not continue it, or a success whose body cannot be read as the file (an encoding nobody
    // decodes) says the partial file is of no use: waiting for the same answer would loop.
    const bool partialFileUntouched = plan.resumeFrom > 0 && answer.status != 416 && !IsSuccessStatus(answer.status);
    return partialFileUntouched ? FetchVerdict::ResumeLater : FetchVerdict::RestartFromZero;
  }
  // Nothing of an answer larger than allowed is kept: its sender is broken or hostile.
  if (body.end == BodyEnd::WriteFailed || body.end == BodyEnd::OverLimit) return FetchVerdict::RestartFromZero;
  if (CodingOf(answer) == Coding::Gzip) {
    // The announced length is that of the compressed body; the end of an encoded answer is where
    // its decoder reached the end of the stream, and the caller's digest tells whether it is the
    // file. A broken one starts again from zero: its decoded bytes cannot be continued.
    return body.end == BodyEnd::EndOfData ? FetchVerdict::Complete : FetchVerdict::RestartFromZero;
  }
  // A connection that ends early looks like the end of the body to the reader; only the
  // announced length tells the two apart.
  if (body.end == BodyEnd::EndOfData && BodyIsComplete(answer.contentLength, body.bytes)) {
    return FetchVerdict::Complete;
  }
  // What arrived is the file's beginning only when the answer can be continued at all.
  return ResumeRecordFor(plan.url, answer).validator.empty() ? FetchVerdict::RestartFromZero
                                                             : FetchVerdict::ResumeLater;
}
