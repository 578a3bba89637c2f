/*
 * Decides whether a broken-off transfer may be continued, and keeps what that takes.
 * ResumeRecordFor builds a record from the first answer's headers. FormatResumeSidecar and
 * ParseResumeSidecar carry that record, without its offset, through a file beside the partial one.
 * CanResume checks the record against the next URL, and ResumeHeaders turns it into the Range and
 * If-Range lines. All of it is string work with no I/O.
 */
#include "fetch/fetch_resume.h"

#include "fetch/fetch_verdict.h"
#include "text/gbk_text.h"

namespace {

bool ParseDecimal(const std::string& text, uint64_t& value) {
  // Nineteen digits stay below 10^19, which fits in uint64_t (about 1.8 × 10^19), so the loop
  // cannot overflow; signs, spaces and empty text fail, and "007" reads as 7.
  if (text.empty() || text.size() > 19) return false;
  uint64_t parsed = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
  }
  value = parsed;
  return true;
}

// A value that would break a request header line or the sidecar's lines.
bool IsSingleLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// HTTP allows only strong validators in If-Range: a weak ETag ("W/...") says the content is
// equivalent, not that its bytes are the same.
bool IsWeakEtag(const std::string& etag) { return etag.compare(0, 2, "W/") == 0; }

}  // namespace

bool IsIdentityCoding(const std::string& contentEncoding) {
  // The value is trimmed and its ASCII letters lowered, so " Identity " counts as identity and
  // "gzip" does not.
  std::string coding = TrimWhiteSpace(contentEncoding);
  for (char& c : coding) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return coding.empty() || coding == "identity";
}

bool CanResume(const ResumeRecord& record, const std::string& url) {
  // For example, with a length of 100, an offset of 0 or 100 gives no resume and the file is
  // fetched whole; an offset of 40 leads to "Range: bytes=40-".
  return record.url == url && !record.validator.empty() && !IsWeakEtag(record.validator) &&
         IsSingleLine(record.validator) && record.offset > 0 && record.offset < record.length;
}

std::string ResumeHeaders(const ResumeRecord& record) {
  return "Range: bytes=" + std::to_string(record.offset) + "-\r\nIf-Range: " + record.validator + "\r\n";
}

ResumeRecord ResumeRecordFor(const std::string& url, const FetchAnswer& answer) {
  ResumeRecord record;
  record.url = url;
  // Each early return keeps the URL but leaves the validator empty, which CanResume refuses.
  if (!IsIdentityCoding(answer.contentEncoding)) return record;
  uint64_t length = 0;
  if (answer.status == 206) {
    ContentRange range;
    if (!ParseContentRange(answer.contentRange, range) || !range.totalKnown) return record;
    length = range.total;
  } else if (!ParseDecimal(TrimWhiteSpace(answer.contentLength), length)) {
    return record;
  }
  const std::string etag = TrimWhiteSpace(answer.etag);
  // When neither a strong ETag nor a Last-Modified is present, the validator is empty and the
  // record cannot be continued.
  const std::string validator = etag.empty() || IsWeakEtag(etag) ? TrimWhiteSpace(answer.lastModified) : etag;
  if (!IsSingleLine(validator)) return record;
  record.validator = validator;
  record.length = length;
  return record;
}

bool ParseContentRange(const std::string& text, ContentRange& range) {
  const std::string trimmed = TrimWhiteSpace(text);
  const std::string unit = "bytes ";
  if (trimmed.compare(0, unit.size(), unit) != 0) return false;
  const std::string rest = trimmed.substr(unit.size());
  const size_t dash = rest.find('-');
  const size_t slash = rest.find('/');
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  ContentRange parsed;
  if (!ParseDecimal(rest.substr(0, dash), parsed.first) ||
      !ParseDecimal(rest.substr(dash + 1, slash - dash - 1), parsed.last) || parsed.last < parsed.first) {
    return false;
  }
  const std::string total = rest.substr(slash + 1);
  if (total != "*") {
    // In "bytes 5-9/10", first is 5, last is 9 and total is 10; "bytes 5-9/9" fails, since byte 9
    // needs a total of at least 10.
    if (!ParseDecimal(total, parsed.total) || parsed.total <= parsed.last) return false;
    parsed.totalKnown = true;
  }
  range = parsed;
  return true;
}

std::string FormatResumeSidecar(const ResumeRecord& record) {
  return "url=" + record.url + "\r\nvalidator=" + record.validator + "\r\nlength=" + std::to_string(record.length) +
         "\r\n";
}

bool ParseResumeSidecar(const std::string& text, ResumeRecord& record) {
  ResumeRecord parsed;
  std::string lengthText;
  bool seen[3] = {false, false, false};
  // Every line must end in CR LF, or the search fails and so does the parse; empty text skips the
  // loop and fails on the missing names.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // Unknown names are skipped, and a repeated name keeps its last value.
    if (name == "url") {
      parsed.url = value;
      seen[0] = true;
    } else if (name == "validator") {
      parsed.validator = value;
      seen[1] = true;
    } else if (name == "length") {
      lengthText = value;
      seen[2] = true;
    }
  }
  if (!seen[0] || !seen[1] || !seen[2] || !ParseDecimal(lengthText, parsed.length)) return false;
  record = parsed;
  return true;
}

std::string ResumeSidecarPath(const std::string& path) { return path + ".instal-resume"; }
