// What one GET asks a server for, decided before any connection is made. Pure: the transfer
// (http_transfer.cpp) only performs a plan.
#pragma once

#include <cstdint>
#include <string>

#include "fetch/fetch_resume.h"

// What the caller wants from one fetch, beyond the URL.
struct FetchWants {
  // The partial file to continue, when there is one (see CanResume).
  ResumeRecord resume;
  // Ask for a gzip body and let the platform decode it as it is read.
  bool acceptGzip = false;
  // The caller compares the file's digest with a known one after the fetch.
  bool digestChecked = false;
};

struct FetchPlan {
  std::string url;          // absolute, with its scheme, as the caller gave it
  std::string headers;      // request header lines to add, each ending in CR LF
  bool decodeContent = false;  // switch the platform's HTTP decoding on for this request
  uint64_t resumeFrom = 0;     // the Range's first byte, 0 when the whole file is asked for
  uint64_t resumeLength = 0;   // the whole length the partial file belongs to, when resuming
  std::string resumeValidator;  // the If-Range validator, when resuming
};

// gzip is asked for only where a digest is checked: the platform's decoder may report a cut
// compressed body as a clean end (Wine's does), so only the digest shows a cut for certain. A
// request that continues a file asks for no compression, but where a digest is checked it still
// decodes: a proxy that compresses every answer sends a 200 that then fills the file from zero.
FetchPlan PlanFetch(const std::string& url, const FetchWants& wants);
