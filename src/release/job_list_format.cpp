#include "release/job_list_format.h"

#include <cstdio>

#include "text/gbk_text.h"
#include "text/hex_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the line head the way "%08x%08x%08x%08x\t%08x%08x\t" scans it: six fields of one to
// eight hex digits, blanks before a field skipped; reading stops at the first field without a
// digit, and the fields not read keep their zeros.
void ParseHead(const std::string& head, DownloadJob& job) {
  uint32_t* const fields[6] = {&job.digest[0], &job.digest[1], &job.digest[2],
                               &job.digest[3], &job.sizeHigh,  &job.sizeLow};
  size_t pos = 0;
  for (uint32_t* field : fields) {
    while (pos < head.size() && IsBlank(head[pos])) ++pos;
    uint32_t value = 0;
    int digits = 0;
    for (; digits < 8 && pos < head.size() && HexDigitValue(head[pos]) >= 0; ++digits, ++pos) {
      value = (value << 4) | static_cast<uint32_t>(HexDigitValue(head[pos]));
    }
    if (digits == 0) return;
    *field = value;
  }
}

bool ParseLine(const std::string& line, DownloadJob& job) {
  const size_t lastTab = line.rfind('\t');
  if (lastTab != std::string::npos) ParseHead(line.substr(0, lastTab), job);
  job.relativePath = TrimWhiteSpace(lastTab == std::string::npos ? line : line.substr(lastTab + 1));
  return !job.relativePath.empty() && IsSafeRelativePath(job.relativePath);
}

}  // namespace

std::string FormatJobLine(const Digest& digest, uint64_t size, const std::string& relativePath) {
  char head[64];
  std::snprintf(head, sizeof head, "%08x%08x%08x%08x\t%08x%08x\t", static_cast<unsigned>(digest[0]),
                static_cast<unsigned>(digest[1]), static_cast<unsigned>(digest[2]),
                static_cast<unsigned>(digest[3]), static_cast<unsigned>(size >> 32),
                static_cast<unsigned>(size & 0xffffffffu));
  return head + relativePath + "\r\n";
}

bool ParseJobList(const std::string& text, std::vector<DownloadJob>& jobs) {
  jobs.clear();
  const std::string body = TrimWhiteSpace(text.substr(0, text.find('\0')));
  if (body.empty()) return false;
  size_t lineStart = 0;
  for (;;) {
    const size_t lineEnd = body.find("\r\n", lineStart);
    const std::string line =
        body.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    if (line.empty()) break;
    DownloadJob job;
    if (ParseLine(line, job)) jobs.push_back(std::move(job));
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + 2;
  }
  return true;
}

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path[0] != '\\') return false;
  const std::vector<std::string> parts = SplitGbkPath(path.substr(1));
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos || NamesDevice(part)) {
      return false;
    }
  }
  return true;
}

bool NamesDevice(const std::string& name) {
  // Device names are ASCII, so a byte walk cannot mistake a GBK trail byte for one of them.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

bool JobHasDigest(const DownloadJob& job, const Digest& digest) {
  return job.digest[0] == digest[0] && job.digest[1] == digest[1] && job.digest[2] == digest[2] &&
         job.digest[3] == digest[3];
}
