#include "download/fetch_verdict.h"

#include "download/gbk_text.h"
#include "download/http_rules.h"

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

}  // namespace

bool AnswerCarriesFile(const FetchPlan& plan, const FetchAnswer& answer) {
  // An error page is not the file that was asked for, and neither is an encoding nobody decodes.
  if (!IsSuccessStatus(answer.status)) return false;
  const Coding coding = CodingOf(answer);
  return coding == Coding::Identity || (coding == Coding::Gzip && plan.decodeContent);
}

FetchVerdict JudgeFetch(const FetchPlan& plan, const FetchAnswer& answer, const ReceivedBody& body) {
  // A broken encoded answer starts again from zero too: its decoded bytes cannot be continued.
  if (!AnswerCarriesFile(plan, answer) || body.end != BodyEnd::EndOfData) return FetchVerdict::RestartFromZero;
  // The announced length is that of the compressed body; the end of an encoded answer is where
  // its decoder reached the end of the stream, and the caller's digest tells whether it is the file.
  if (CodingOf(answer) == Coding::Gzip) return FetchVerdict::Complete;
  // A connection that ends early looks like the end of the body to the reader; only the
  // announced length tells the two apart.
  return BodyIsComplete(answer.contentLength, body.bytes) ? FetchVerdict::Complete : FetchVerdict::RestartFromZero;
}
