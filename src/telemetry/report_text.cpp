/*
 * Composes the statistics and analytics request texts with a printf-style formatter, JSON escaping
 * that respects GBK double-byte characters, and two percent encoders: a loose one for query values
 * and a strict one for path segments. Analytics URLs are the query from FormatAnalyticsQuery
 * followed by an encoded event array; statistics URLs put the encoded segments into a fixed path.
 */
#include "telemetry/report_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "text/gbk_text.h"
#include "release/url_rules.h"
#include "installer_config.h"

namespace {

__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // vsnprintf consumes its va_list, so the measuring pass and the writing pass each need their own
  // copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // An empty result or a formatting error (negative length) gives an empty string.
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Every byte for which keep() is false becomes %XX.
template <typename Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      // For example byte 0xC4 becomes "%C4", and a blank becomes "%20".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

const char* DurationBucket(uint32_t seconds) {
  struct Bucket {
    uint32_t upTo;
    const char* label;
  };
  static const Bucket kBuckets[] = {{30, "0-30s"}, {60, "30s-1m"}, {120, "1-2m"}, {180, "2-3m"},
                                    {300, "3-5m"}, {600, "5-10m"}, {1200, "10-20m"}};
  for (const Bucket& bucket : kBuckets) {
    // Bounds are inclusive: 30 gives "0-30s", 31 gives "30s-1m", and 1201 falls through to ">20m".
    if (seconds <= bucket.upTo) return bucket.label;
  }
  return ">20m";
}

std::string FormatBeginInstallEvent(int productId) {
  return Printf("[{\"key\":\"beginInstall\",\"count\":1,\"segmentation\":{\"product_id\":\"%d\"}}]",
                productId);
}

std::string FormatInstallEvent(uint32_t elapsedMs, const std::string& version, int productId) {
  // The seconds are at most about 4.3 million, so the cast to int below keeps their value.
  const uint32_t seconds = elapsedMs / 1000;
  return Printf(
      "[{\"key\":\"install\",\"count\":1,\"segmentation\":{\"dt\":%d,\"dtr\":\"%s\","
      "\"app_version\":\"%s\",\"product_id\":\"%d\"}}]",
      static_cast<int>(seconds), DurationBucket(seconds), EscapeJsonString(version).c_str(),
      productId);
}

std::string EscapeJsonString(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t next = NextGbkChar(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lone lead byte at the end of the text takes one byte and falls to the single-byte branches
    // below, where it is copied as it is.
    if (next - i == 2) {
      escaped.append(text, i, 2);
    } else if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += static_cast<char>(c);
    } else if (c < 0x20) {
      escaped += Printf("\\u%04x", c);
    } else {
      escaped += static_cast<char>(c);
    }
    i = next;
  }
  return escaped;
}

std::string FormatAnalyticsQuery(const std::string& analyticsHost, const std::string& deviceId,
                                 int32_t timestamp) {
  const std::string endpoint = HostBaseUrl(analyticsHost) + "/i";
  return Printf("%s?app_key=%s&device_id=%s&timestamp=%d&events=", endpoint.c_str(),
                INSTALLER_ANALYTICS_KEY, deviceId.c_str(), static_cast<int>(timestamp));
}

std::string EncodeQueryValue(std::string_view text) {
  return PercentEncode(text, [](unsigned char c) {
    // Keeps 0x21 to 0x7E except the five listed bytes; for example {"a":"b c"} comes out as
    // {"a":"b%20c"}.
    return c > 0x20 && c < 0x7F && c != '%' && c != '&' && c != '+' && c != '#' && c != '\\';
  });
}

// For example "a/b?c" becomes "a%2Fb%3Fc".
std::string EncodePathSegment(std::string_view text) { return PercentEncode(text, IsUnreserved); }

std::string FormatBeginRecordUrl(const std::string& statsHost, const std::string& campaignId,
                                 const std::string& deviceId) {
  // The two record URLs differ only in this segment, 0 here and 1 in FormatCompletionRecordUrl,
  // and in which identifier fills the segment before it.
  return Printf("%s/tools/pustat2/product/statistics/%s/0/%s/install", HostBaseUrl(statsHost).c_str(),
                EncodePathSegment(campaignId).c_str(), EncodePathSegment(deviceId).c_str());
}

std::string FormatCompletionRecordUrl(const std::string& statsHost, const std::string& productId,
                                      const std::string& deviceId) {
  return Printf("%s/tools/pustat2/product/statistics/%s/1/%s/install", HostBaseUrl(statsHost).c_str(),
                EncodePathSegment(productId).c_str(), EncodePathSegment(deviceId).c_str());
}
