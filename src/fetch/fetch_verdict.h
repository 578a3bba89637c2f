// What one answer amounts to, decided without the network: whether its body is worth reading,
// and afterwards whether the file it gave is complete, to be fetched again from zero, or to be
// continued. Pure; the transfer (http_transfer.cpp) fills the records and performs the outcome.
#pragma once

#include <cstdint>
#include <string>

#include "fetch/fetch_plan.h"

// The parts of an answer's head that the rules look at. Header texts are "" when absent.
// An answer the platform decoded may show neither Content-Encoding nor Content-Length (Wine drops
// both), so only an answer that shows a Content-Length and no coding is known to be sent as is.
struct FetchAnswer {
  unsigned status = 0;
  std::string contentLength;
  std::string contentEncoding;
  std::string contentRange;  // of a 206 answer
  std::string etag;
  std::string lastModified;
};

// How reading the body ended.
enum class BodyEnd {
  EndOfData,    // the reader reported the end of the body
  ReadFailed,   // a read failed (connection lost, time-out, undecodable data)
  WriteFailed,  // the sink could not take the bytes
  Stopped,      // the caller's stop was signalled between two reads
  OverLimit,    // the body would have passed the fetch's byte limit; the bytes past it were not written
};

struct ReceivedBody {
  uint64_t bytes = 0;  // bytes handed to the sink: the decoded bytes when the answer is encoded
  BodyEnd end = BodyEnd::EndOfData;
};

// Whether the body of this answer is the file asked for and should be read into the sink. A 206
// answer carries it only when the plan asked for a range and its Content-Range starts at the
// partial file's end (and names the same whole length); a 416 answer never does.
bool AnswerCarriesFile(const FetchPlan& plan, const FetchAnswer& answer);

enum class BodyPlacement {
  None,      // the body is not read
  FromZero,  // the file is written again from its first byte (also a 200 to a ranged request)
  Append,    // a 206 continues the partial file
};
BodyPlacement PlaceBody(const FetchPlan& plan, const FetchAnswer& answer);

enum class FetchVerdict {
  Complete,         // the file is whole as far as the transfer can tell (its digest is the caller's)
  RestartFromZero,  // what arrived is not to be kept or continued
  ResumeLater,      // the body broke off; the next fetch continues the partial file
};

FetchVerdict JudgeFetch(const FetchPlan& plan, const FetchAnswer& answer, const ReceivedBody& body);
