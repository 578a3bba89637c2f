/*
 * Text-only rules for the HTTP transfer: status classes, the https scheme check, escaping of GBK
 * request paths, lookups in a raw CRLF header block, and checking a body against its
 * Content-Length. The functions share no state and need no call order. Letter case is folded by
 * hand for A to Z only, so GBK bytes are never altered.
 */
#include "fetch/http_rules.h"

#include <algorithm>

#include "text/gbk_text.h"

namespace {

bool BeginsWithHttps(const std::string& url) {
  static const char kHttps[] = "https://";
  if (url.size() < sizeof kHttps - 1) return false;
  for (size_t i = 0; i < sizeof kHttps - 1; ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kHttps[i]) return false;
  }
  return true;
}

}  // namespace

bool AnswerKeepsScheme(const std::string& requestedUrl, const std::string& finalUrl) {
  return !BeginsWithHttps(requestedUrl) || BeginsWithHttps(finalUrl);
}

bool IsSuccessStatus(unsigned status) { return status >= 200 && status <= 299; }

bool IsFollowedRedirect(unsigned status) { return status == 301 || status == 302 || status == 303; }

std::string EscapeNonAsciiPath(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  // With neither "?" nor "#" present, find_first_of gives npos, and min turns the whole URL into
  // path.
  const size_t pathEnd = std::min(url.find_first_of("?#"), url.size());
  std::string escaped;
  size_t i = 0;
  while (i < pathEnd) {
    // Clamping to pathEnd keeps bytes from "?" or "#" onward unescaped.
    const size_t next = std::min(NextGbkChar(url, i), pathEnd);
    // A byte is copied as is only when it forms a character alone and is below 0x80; the pair 0xD6
    // 0xD0 becomes "%D6%D0".
    const bool ascii = next == i + 1 && static_cast<unsigned char>(url[i]) < 0x80;
    for (; i < next; ++i) {
      const unsigned char c = static_cast<unsigned char>(url[i]);
      if (ascii) {
        escaped += static_cast<char>(c);
      } else {
        escaped += '%';
        escaped += kHex[c >> 4];
        escaped += kHex[c & 0x0F];
      }
    }
  }
  return escaped.append(url, pathEnd, std::string::npos);
}

bool FindRedirectTarget(const std::string& rawHeaders, std::string& target) {
  static const std::string kField = "Location: ";
  const size_t at = rawHeaders.find(kField);
  if (at == std::string::npos) return false;
  const size_t begin = at + kField.size();
  const size_t end = rawHeaders.find("\r\n", begin);
  target = rawHeaders.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  return true;
}

namespace {

bool EqualsIgnoringAsciiCase(const std::string& text, size_t at, const std::string& word) {
  // Callers pass a position just past a '\n', so at never exceeds text.size() and the subtraction
  // cannot wrap.
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char a = text[at + i];
    char b = word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string HeaderValue(const std::string& rawHeaders, const std::string& name) {
  // Header lines start after a line break; the first line is the status line.
  for (size_t at = rawHeaders.find('\n'); at != std::string::npos; at = rawHeaders.find('\n', at)) {
    ++at;
    const size_t colon = at + name.size();
    // The name must be followed directly by ':', so "Content-Lengths:" is no match for
    // "Content-Length".
    if (EqualsIgnoringAsciiCase(rawHeaders, at, name) && colon < rawHeaders.size() && rawHeaders[colon] == ':') {
      const size_t end = rawHeaders.find_first_of("\r\n", colon);
      return TrimWhiteSpace(rawHeaders.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1));
    }
  }
  return std::string();
}

bool BodyIsComplete(const std::string& contentLength, uint64_t received) {
  const std::string digits = TrimWhiteSpace(contentLength);
  // Twenty digits could overflow uint64_t, so a length that long, like an empty or non-numeric
  // one, is not held against the body.
  if (digits.empty() || digits.size() > 19) return true;
  uint64_t expected = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return true;
    expected = expected * 10 + static_cast<uint64_t>(c - '0');
  }
  return received == expected;
}
