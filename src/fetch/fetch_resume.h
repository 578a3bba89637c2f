// Continuing a product file whose transfer broke off: what is kept about the first answer, the
// Range the next request carries, and which answers may be continued. Pure; the transfer keeps
// the record in a sidecar file beside the partial file (resume_sidecar.h).
#pragma once

#include <cstdint>
#include <string>

struct FetchAnswer;

// What a partial file is the beginning of.
struct ResumeRecord {
  std::string url;        // where the partial file came from
  std::string validator;  // the first answer's strong ETag, else its Last-Modified
  uint64_t length = 0;    // the whole file's length, which the validator belongs to
  uint64_t offset = 0;    // bytes already in the partial file (its size, not kept in the sidecar)
};

// Whether a fetch of `url` may continue the partial file the record describes: same URL, a
// strong validator (without one a Range could splice two versions of the file), and a partial file
// that is neither empty nor already as long as the whole file.
bool CanResume(const ResumeRecord& record, const std::string& url);

// The request lines that continue it: "Range: bytes=N-" and "If-Range: <validator>".
std::string ResumeHeaders(const ResumeRecord& record);

// The record of an answer that is being written from its first byte, or a record with no
// validator when the answer cannot be continued: no strong ETag (a weak one is passed over for the
// Last-Modified) and no Last-Modified, a Content-Encoding
// (its bytes on disk are decoded bytes, which no Range of the encoded answer lines up with), or
// no known whole length. A 206 answer's whole length is the total of its Content-Range.
ResumeRecord ResumeRecordFor(const std::string& url, const FetchAnswer& answer);

// No Content-Encoding, or "identity".
bool IsIdentityCoding(const std::string& contentEncoding);

struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;
  uint64_t total = 0;
  bool totalKnown = false;  // false for "bytes 5-9/*"
};

// Parses "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"); false for anything else.
bool ParseContentRange(const std::string& text, ContentRange& range);

// The sidecar's text: url, validator and length, one "name=value" line each, CR LF ended.
std::string FormatResumeSidecar(const ResumeRecord& record);
// Reads what FormatResumeSidecar wrote; false (record unchanged) when a line is missing or odd.
bool ParseResumeSidecar(const std::string& text, ResumeRecord& record);
// Where the sidecar of the file at `path` lives: beside it, under a name no listed file takes
// (the move into place only moves listed files, so the sidecar stays in the staging folder).
std::string ResumeSidecarPath(const std::string& path);
