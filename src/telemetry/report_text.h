// The texts of the statistics and analytics requests, composed as bytes in the ANSI code page
// (GBK). The Windows edge adds the clock and the UTF-8 conversion; nothing here sends anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The "dtr" label of an install that took the given whole seconds: "0-30s" ... ">20m".
const char* DurationBucket(uint32_t seconds);

// The JSON event arrays appended after "events=".
std::string FormatBeginInstallEvent(int productId);
// dt is elapsedMs / 1000 truncated; the version becomes a JSON string, escaped as JSON requires.
std::string FormatInstallEvent(uint32_t elapsedMs, const std::string& version, int productId);

// The inside of a JSON string for GBK text: '"', '\\' and control characters escaped, two-byte
// characters (whose trail byte may be 0x5C) copied whole.
std::string EscapeJsonString(const std::string& text);

// HostBaseUrl(host) + "/i?app_key=<key>&device_id=<id>&timestamp=<t>&events=": the event JSON
// follows (a plain host setting gives "http://<host>/i?...").
// The device identifier is put in as given (encode it first). The key is the build's analytics
// key; never print or log the result.
std::string FormatAnalyticsQuery(const std::string& analyticsHost, const std::string& deviceId,
                                 int32_t timestamp);

// A query value that must arrive byte for byte: bytes the HTTP client would re-encode or turn
// into other characters (non-ASCII, blanks and control bytes, '\\') and bytes that would change
// how the query is read ('%', '&', '+', '#') become %XX; everything else, the JSON punctuation
// included, stays as it is. The peer's query decoding gives back the exact bytes.
std::string EncodeQueryValue(std::string_view text);

// Bytes other than unreserved URL characters (A-Z a-z 0-9 - . _ ~) as %XX, so outside text cannot
// add path segments, a query or a fragment.
std::string EncodePathSegment(std::string_view text);

// Statistics records on the statistics host; the segments are encoded as above.
std::string FormatBeginRecordUrl(const std::string& statsHost, const std::string& campaignId,
                                 const std::string& deviceId);
std::string FormatCompletionRecordUrl(const std::string& statsHost, const std::string& productId,
                                      const std::string& deviceId);
