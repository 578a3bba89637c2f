/*
 * Writes and reads md5.txt lines. ParseAllLines cuts the text into CR LF lines and builds one job
 * per line through ParseLine and ParseHead, keeping every line. ParseJobList then drops jobs with
 * unsafe paths. ParseCheckedJobList instead refuses the whole list when ListedPathsProblem finds
 * any fault. FormatJobLine writes the form these functions read.
 */
#include "release/job_list_format.h"

#include <algorithm>
#include <cstdio>

#include "text/gbk_text.h"
#include "text/hex_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the line head the way "%08x%08x%08x%08x\t%08x%08x\t" scans it: six fields of one to
// eight hex digits, blanks before a field skipped; reading stops at the first field without a
// digit, and the fields not read keep their zeros.
void ParseHead(const std::string& head, DownloadJob& job) {
  // The pointers fix the scan order: the four digest words first, then the size's high and low
  // words.
  uint32_t* const fields[6] = {&job.digest[0], &job.digest[1], &job.digest[2],
                               &job.digest[3], &job.sizeHigh,  &job.sizeLow};
  size_t pos = 0;
  for (uint32_t* field : fields) {
    while (pos < head.size() && IsBlank(head[pos])) ++pos;
    uint32_t value = 0;
    int digits = 0;
    // At most eight digits go into one field, so an unbroken run continues into the next one;
    // "0123456789abcdef" fills two fields with 01234567 and 89abcdef, just as %08x would.
    for (; digits < 8 && pos < head.size() && HexDigitValue(head[pos]) >= 0; ++digits, ++pos) {
      value = (value << 4) | static_cast<uint32_t>(HexDigitValue(head[pos]));
    }
    // Fields already read keep their values; this one and the later ones stay as the job was
    // created.
    if (digits == 0) return;
    *field = value;
  }
}

void ParseLine(const std::string& line, DownloadJob& job) {
  // The last tab, not the first, separates the head from the path, so any earlier tabs belong to
  // the head and are skipped there as blanks.
  const size_t lastTab = line.rfind('\t');
  if (lastTab != std::string::npos) ParseHead(line.substr(0, lastTab), job);
  job.relativePath = TrimWhiteSpace(lastTab == std::string::npos ? line : line.substr(lastTab + 1));
}

// Every line up to the end of the list, as ParseJobList reads them, none dropped.
bool ParseAllLines(const std::string& text, std::vector<DownloadJob>& jobs) {
  jobs.clear();
  // Cutting at the first NUL and then trimming drops leading blank lines and the final CR LF, so a
  // list that ends in CR LF does not produce an empty last line.
  const std::string body = TrimWhiteSpace(text.substr(0, text.find('\0')));
  if (body.empty()) return false;
  size_t lineStart = 0;
  for (;;) {
    const size_t lineEnd = body.find("\r\n", lineStart);
    const std::string line =
        body.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    // An empty line ends the list: for "a\r\n\r\nb" only "a" becomes a job, and "b" is never read.
    if (line.empty()) break;
    DownloadJob job;
    ParseLine(line, job);
    jobs.push_back(std::move(job));
    // The last line needs no CR LF; lineStart skips the two bytes of the separator.
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + 2;
  }
  return true;
}

}  // namespace

std::string FormatJobLine(const Digest& digest, uint64_t size, const std::string& relativePath) {
  // The head is at most 32 + 1 + 16 + 1 = 50 characters plus the terminator, so 64 bytes leave
  // room to spare.
  char head[64];
  std::snprintf(head, sizeof head, "%08x%08x%08x%08x\t%08x%08x\t", static_cast<unsigned>(digest[0]),
                static_cast<unsigned>(digest[1]), static_cast<unsigned>(digest[2]),
                static_cast<unsigned>(digest[3]), static_cast<unsigned>(size >> 32),
                static_cast<unsigned>(size & 0xffffffffu));
  // For a size of 0x100000005 the head ends "00000001\t00000005\t".
  return head + relativePath + "\r\n";
}

bool ParseJobList(const std::string& text, std::vector<DownloadJob>& jobs) {
  // The result tells only whether the text was blank, so it stays true even when every line is
  // then dropped for its path.
  const bool hadText = ParseAllLines(text, jobs);
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                            [](const DownloadJob& job) { return !IsSafeRelativePath(job.relativePath); }),
             jobs.end());
  return hadText;
}

bool ParseCheckedJobList(const std::string& text, std::vector<DownloadJob>& jobs, std::string& problem) {
  problem.clear();
  const bool hadText = ParseAllLines(text, jobs);
  std::vector<std::string> paths;
  paths.reserve(jobs.size());
  for (const DownloadJob& job : jobs) paths.push_back(job.relativePath);
  // An empty path is reported here as not beginning with one backslash, so a line without a path
  // also refuses the list.
  problem = ListedPathsProblem(paths);
  // Blank text gives no jobs, an empty problem and false.
  if (problem.empty()) return hadText;
  jobs.clear();
  return false;
}

bool IsSafeRelativePath(const std::string& path) {
  // A path must not be empty and must start with a backslash; "\\a" splits into an empty first
  // part and is refused in the loop below.
  if (path.empty() || path[0] != '\\') return false;
  const std::vector<std::string> parts = SplitGbkPath(path.substr(1));
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos || NamesDevice(part)) {
      return false;
    }
  }
  return true;
}

// Only the four MD5 state words are compared; the size words play no part.
bool JobHasDigest(const DownloadJob& job, const Digest& digest) {
  return job.digest[0] == digest[0] && job.digest[1] == digest[1] && job.digest[2] == digest[2] &&
         job.digest[3] == digest[3];
}
