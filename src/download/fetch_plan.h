// What one GET asks a server for, decided before any connection is made. Pure: the transfer
// (http_transfer.cpp) only performs a plan.
#pragma once

#include <string>

// What the caller wants from one fetch, beyond the URL.
struct FetchWants {};

struct FetchPlan {
  std::string url;          // absolute, with its scheme, as the caller gave it
  std::string headers;      // request header lines to add, each ending in CR LF
  bool decodeContent = false;  // switch the platform's HTTP decoding on for this request
};

FetchPlan PlanFetch(const std::string& url, const FetchWants& wants);
