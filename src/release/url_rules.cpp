/*
 * Builds each remote URL and local path of an update by joining the server URL, download URL,
 * staging folder and install folder with fixed separators, and chooses between the primary and
 * secondary download host. HostBaseUrl gives a bare host setting a scheme, and DefaultServerUrl
 * starts from the primary host. SecondaryHostUrl rewrites a server URL to the other host.
 * FetchWithHostFallback tries a fetch with the current base, then with that rewrite, and keeps
 * whichever worked in the caller's serverUrl. ProductFileUrl percent-escapes a GBK relative path,
 * stepping over whole characters with NextGbkChar.
 */
#include "release/url_rules.h"

#include "text/gbk_text.h"
#include "installer_config.h"

namespace {

// Only the text is folded to lower case, so the prefix must be written in lower case. A text
// shorter than the prefix fails at the first missing byte.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool NamesScheme(const std::string& hostSetting) {
  return StartsWithNoCase(hostSetting, "https://") || StartsWithNoCase(hostSetting, "http://");
}

}  // namespace

std::string HostBaseUrl(const std::string& hostSetting) {
  return NamesScheme(hostSetting) ? hostSetting : "http://" + hostSetting;
}

std::string DefaultServerUrl() { return HostBaseUrl(INSTALLER_PRIMARY_HOST) + "/zentrix/update"; }

std::string ReleaseDescriptionUrl(const std::string& serverUrl) { return serverUrl + "/update.ini"; }

std::string ReleaseDescriptionPath(const std::string& stagingDir) { return stagingDir + "\\update.ini"; }

std::string DownloadUrlFor(const std::string& serverUrl, const std::string& folder) {
  // Without a Folder value the empty string means that there is no release folder, rather than
  // serverUrl + "/".
  return folder.empty() ? std::string() : serverUrl + "/" + folder;
}

std::string FileListUrl(const std::string& downloadUrl) { return downloadUrl + "/md5.txt"; }

std::string FileListPath(const std::string& stagingDir) { return stagingDir + "\\md5.txt"; }

namespace {

// Only the unreserved characters of RFC 3986 pass unescaped.
bool StandsInUrlPath(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string ProductFileUrl(const std::string& downloadUrl, const std::string& relativePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = downloadUrl;
  for (size_t i = 0; i < relativePath.size();) {
    // next is one past the character at i: i + 1 for a single byte, i + 2 for a lead byte with its
    // trail.
    const size_t next = NextGbkChar(relativePath, i);
    const unsigned char first = static_cast<unsigned char>(relativePath[i]);
    // Only single-byte characters are tested, so a trail byte 0x5C is never taken for a separator.
    // Example: "\a b.txt" becomes downloadUrl + "/a%20b.txt".
    if (next == i + 1 && (first == '\\' || first == '/')) {
      url += '/';
    } else if (next == i + 1 && StandsInUrlPath(first)) {
      url += static_cast<char>(first);
    } else {
      // A double-byte character is escaped whole, so its trail byte never reads as ASCII.
      for (; i < next; ++i) {
        const unsigned char c = static_cast<unsigned char>(relativePath[i]);
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 0x0F];
      }
    }
    // In the escape branch i already equals next; in the others this steps over the single byte.
    i = next;
  }
  return url;
}

std::string LocalFilePath(const std::string& folder, const std::string& relativePath) { return folder + relativePath; }

std::string ServerConfigPath(const std::string& installDir) { return installDir + "/server.ini"; }

std::string VersionRecordPath(const std::string& folder) { return folder + "\\version.ini"; }

std::string SecondaryHostUrl(const std::string& serverUrl, const std::string& primaryHost,
                             const std::string& secondaryHost) {
  // An empty primaryHost would match at every position, so the URL is returned unchanged instead.
  if (primaryHost.empty()) return serverUrl;
  if (NamesScheme(primaryHost) || NamesScheme(secondaryHost)) {
    const std::string primaryBase = HostBaseUrl(primaryHost);
    const std::string secondaryBase = HostBaseUrl(secondaryHost);
    if (primaryBase != primaryHost || secondaryBase != secondaryHost) {
      return SecondaryHostUrl(serverUrl, primaryBase, secondaryBase);
    }
  }
  std::string result;
  size_t from = 0;
  // The search runs over serverUrl, never over result, so a secondaryHost that contains
  // primaryHost is not replaced again.
  for (size_t at = serverUrl.find(primaryHost); at != std::string::npos; at = serverUrl.find(primaryHost, from)) {
    result.append(serverUrl, from, at - from).append(secondaryHost);
    from = at + primaryHost.size();
  }
  // Adds the tail after the last match, or the whole URL when nothing matched.
  return result.append(serverUrl, from, std::string::npos);
}

std::string SecondaryHostUrl(const std::string& serverUrl) {
  return SecondaryHostUrl(serverUrl, INSTALLER_PRIMARY_HOST, INSTALLER_SECONDARY_HOST);
}

bool FetchWithHostFallback(std::string& serverUrl, const std::function<bool(const std::string&)>& fetchFrom,
                           const std::string& primaryHost, const std::string& secondaryHost) {
  if (fetchFrom(serverUrl)) return true;
  // When serverUrl does not contain primaryHost, fallback equals serverUrl and the same base is
  // tried a second time.
  const std::string fallback = SecondaryHostUrl(serverUrl, primaryHost, secondaryHost);
  if (!fetchFrom(fallback)) return false;
  serverUrl = fallback;
  return true;
}

bool FetchWithHostFallback(std::string& serverUrl, const std::function<bool(const std::string&)>& fetchFrom) {
  return FetchWithHostFallback(serverUrl, fetchFrom, INSTALLER_PRIMARY_HOST, INSTALLER_SECONDARY_HOST);
}
