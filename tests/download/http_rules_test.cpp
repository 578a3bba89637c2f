/*
 * Table tests for HTTP helpers that work on plain strings: status classes, the redirect target in
 * raw header text, escaping of non-ASCII URL path bytes, header lookup, comparing a body's length
 * with Content-Length, and whether a final URL keeps HTTPS. No network is involved, and each case
 * carries its input in the failure message.
 */
#include "fetch/http_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HttpRules, OnlySuccessStatusesCount) {
  // Every 2xx status counts as success, up to 299.
  for (unsigned status : {200u, 204u, 206u, 299u}) EXPECT_TRUE(IsSuccessStatus(status)) << status;
  for (unsigned status : {0u, 199u, 301u, 302u, 401u, 404u, 500u}) EXPECT_FALSE(IsSuccessStatus(status)) << status;
  // Only 301, 302 and 303 are followed; 300, 304, 307 and 308 are not.
  for (unsigned status : {301u, 302u, 303u}) EXPECT_TRUE(IsFollowedRedirect(status)) << status;
  for (unsigned status : {300u, 304u, 307u, 308u, 401u}) EXPECT_FALSE(IsFollowedRedirect(status)) << status;
}

TEST(HttpRules, FindsTheRedirectTargetOnlyAfterLocationAndOneBlank) {
  struct Case {
    std::string headers;
    bool found;
    std::string target;
  };
  // The target needs "Location: " in exactly this case with one blank, and it runs to CRLF or to
  // the end of the text. The first of two lines wins, and an empty value is still found.
  const Case cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: http://h/x?a=1\r\nServer: s\r\n\r\n", true, "http://h/x?a=1"},
      {"HTTP/1.1 302 Found\r\nServer: s\r\nLocation: http://h/last\r\n", true, "http://h/last"},
      {"HTTP/1.1 302 Found\r\nLocation: http://h/no-line-end", true, "http://h/no-line-end"},
      {"HTTP/1.1 302 Found\r\nLocation: http://a\r\nLocation: http://b\r\n", true, "http://a"},
      {"HTTP/1.1 302 Found\r\nLocation:http://h/x\r\n\r\n", false, ""},
      {"HTTP/1.1 302 Found\r\nlocation: http://h/x\r\n\r\n", false, ""},
      {"HTTP/1.1 302 Found\r\nServer: s\r\n\r\n", false, ""},
      {"HTTP/1.1 302 Found\r\nLocation: \r\n", true, ""},
  };
  for (const Case& c : cases) {
    // The target starts empty, so a case that is not found expects it to stay empty.
    std::string target;
    EXPECT_EQ(FindRedirectTarget(c.headers, target), c.found) << c.headers;
    EXPECT_EQ(target, c.target) << c.headers;
  }
}

TEST(HttpRules, NonAsciiPathBytesAreEscapedButNotTheQuery) {
  // Each byte from 0x80 up becomes an uppercase %XX, and the 0x5C trail byte after a lead byte is
  // escaped with it rather than left as a backslash.
  EXPECT_EQ(EscapeNonAsciiPath("http://h/r1/data/\x81\x5C\xca\xfd.csv"), "http://h/r1/data/%81%5C%CA%FD.csv");
  // ASCII such as a blank or an existing %41 stays as it is, and nothing after "?" is escaped.
  EXPECT_EQ(EscapeNonAsciiPath("http://h/a b/%41?q=\xb1\xed#\xb1"), "http://h/a b/%41?q=\xb1\xed#\xb1");
  // A "#" with no "?" before it also ends the escaped part.
  EXPECT_EQ(EscapeNonAsciiPath("http://h/\xb1\xed#x\xb1"), "http://h/%B1%ED#x\xb1");
}

TEST(HttpRules, HeaderValuesComeFromTheirOwnLines) {
  const std::string raw =
      "HTTP/1.1 200 OK\r\nServer: nginx\r\ncontent-length:  4096 \r\nX-Content-Encoding: br\r\n"
      "Content-Encoding: gzip\r\nContent-Encoding: identity\r\nVary: Accept-Encoding\r\n\r\n";
  struct Case {
    const char* name;
    std::string value;
  };
  // Names match only at a line start: X-Content-Encoding is not Content-Encoding, the status line
  // is not a header, and a prefix such as "Content" does not match.
  const Case cases[] = {
      {"Content-Length", "4096"},  // any letter case, blanks trimmed
      {"Content-Encoding", "gzip"},  // the first line of the name, not one that ends in it
      {"Vary", "Accept-Encoding"},
      {"ETag", ""},
      {"HTTP/1.1 200 OK", ""},
      {"Content", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderValue(raw, c.name), c.value) << c.name;
  // The last header may lack its CRLF.
  EXPECT_EQ(HeaderValue("HTTP/1.1 200 OK\r\nContent-Length: 7", "Content-Length"), "7");
  EXPECT_EQ(HeaderValue("", "Content-Length"), "");
}

TEST(HttpRules, ABodyShorterThanItsAnnouncedLengthIsIncomplete) {
  EXPECT_TRUE(BodyIsComplete("", 0));
  EXPECT_TRUE(BodyIsComplete("", 12345));
  EXPECT_TRUE(BodyIsComplete("0", 0));
  // 4294967301 is 2^32 + 5, so comparing with 5 fails only if the value is not cut to 32 bits.
  EXPECT_TRUE(BodyIsComplete("4294967301", 4294967301ULL));
  EXPECT_FALSE(BodyIsComplete("4294967301", 5));
  EXPECT_FALSE(BodyIsComplete("100", 99));
  EXPECT_FALSE(BodyIsComplete("100", 101));
  // An empty or non-numeric length counts as complete for any received count.
  EXPECT_TRUE(BodyIsComplete("abc", 7));
}

}  // namespace

namespace {

// If the request was HTTPS, in any letter case, the final URL must start with https: too; the host
// may change. Empty or malformed final URLs fail. A plain HTTP request keeps its scheme whatever
// the final URL.
TEST(HttpRules, AnHttpsRequestMustEndOverHttps) {
  const struct {
    const char* requested;
    const char* final;
    bool kept;
  } cases[] = {
      {"https://dl1.example.com/a", "https://dl1.example.com/a", true},
      {"https://dl1.example.com/a", "HTTPS://mirror.example.com/b", true},
      {"https://dl1.example.com/a", "http://dl1.example.com/a", false},
      {"HTTPS://dl1.example.com/a", "http://mirror.example.com/a", false},
      {"https://dl1.example.com/a", "", false},
      {"https://dl1.example.com/a", "https:/", false},
      {"http://dl1.example.com/a", "http://dl1.example.com/a", true},
      {"http://dl1.example.com/a", "https://dl1.example.com/a", true},
      {"http://dl1.example.com/a", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerKeepsScheme(c.requested, c.final), c.kept) << c.requested << " -> " << c.final;
  }
}

}  // namespace
