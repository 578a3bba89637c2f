// Decisions of the HTTP transfer that need no network: which answers count, where a redirect
// points, whether a body arrived whole.
#pragma once

#include <cstdint>
#include <string>

bool IsSuccessStatus(unsigned status);

// The statuses whose target a fire-and-forget visit follows once: 301, 302 and 303.
bool IsFollowedRedirect(unsigned status);

// The URL with every non-ASCII character before the first "?" or "#" written as %XX bytes, the
// standard form of non-ASCII text in a request path. List paths are GBK, walked character by
// character: a double-byte character is escaped whole, so its trail byte stays itself even when
// it is 0x5C and is never taken for a backslash. The query and fragment stay as they are. The
// platform's URL normalisation then only ever sees ASCII.
std::string EscapeNonAsciiPath(const std::string& url);

// The text after the first "Location: " (exactly that, one blank after the colon) in a response's
// raw header block, up to the CR LF that ends its line. False when there is none.
bool FindRedirectTarget(const std::string& rawHeaders, std::string& target);

// The value of the first header line named `name` (letter case aside) in a response's raw header
// block, without the blanks around it; "" when there is none. The status line is no header.
std::string HeaderValue(const std::string& rawHeaders, const std::string& name);

// Whether the answer to a request for `requestedUrl` may be used when the platform reports
// `finalUrl` as where it came from, after any redirects it followed: an https:// request must
// end at an https:// URL, or whoever sits on the path chose the answer. An unknown final URL
// ("") passes only for a plain http:// request.
bool AnswerKeepsScheme(const std::string& requestedUrl, const std::string& finalUrl);

// Whether `received` body bytes complete an answer whose Content-Length header held
// `contentLength` (empty when the answer had none: its end is where the connection ended). A
// length that is not a plain decimal number says nothing and is not held against the body.
bool BodyIsComplete(const std::string& contentLength, uint64_t received);
