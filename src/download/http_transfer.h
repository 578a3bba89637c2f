// Plain HTTP GETs through WinINet. Both calls block the calling thread, keep no state between
// calls and never throw.
#pragma once

#include <string>

// Fetches url into the file at path (creating its folders). True only when a 2xx answer's body
// was read to its end and written.
bool FetchToFile(std::string url, std::string path);

// A fire-and-forget GET: follows at most one redirect, never reads a body, swallows every failure.
void VisitUrl(std::string url);
