#include "download/fetch_verdict.h"

#include "download/http_rules.h"

bool AnswerCarriesFile(const FetchPlan&, const FetchAnswer& answer) {
  // An error page is not the file that was asked for.
  return IsSuccessStatus(answer.status);
}

FetchVerdict JudgeFetch(const FetchPlan& plan, const FetchAnswer& answer, const ReceivedBody& body) {
  if (!AnswerCarriesFile(plan, answer) || body.end != BodyEnd::EndOfData) return FetchVerdict::RestartFromZero;
  // A connection that ends early looks like the end of the body to the reader; only the
  // announced length tells the two apart.
  return BodyIsComplete(answer.contentLength, body.bytes) ? FetchVerdict::Complete : FetchVerdict::RestartFromZero;
}
