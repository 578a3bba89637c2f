/*
 * Produces and searches the bytes of data\productid.xml without an XML parser. FormatProductIdXml
 * fills a fixed template with the number. FindCampaignId cuts the bytes at the first zero, finds
 * the opening tag and then the closing tag after it, both only at GBK character boundaries, and
 * trims the text between them.
 */
#include "system/campaign_text.h"

#include <cstdio>

#include "text/gbk_text.h"

namespace {

constexpr std::string_view kOpenTag = "<campaignId>";
constexpr std::string_view kCloseTag = "</campaignId>";

// Finds needle at a character boundary of text, from the start.
std::size_t FindAtCharBoundary(const std::string& text, std::string_view needle) {
  // Stepping by NextGbkChar means a '<' that is the trail byte of a double-byte character never
  // starts a match.
  for (std::size_t i = 0; i + needle.size() <= text.size(); i = NextGbkChar(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string FormatProductIdXml(int campaignId) {
  // The 127 bytes for 4001 leave 123 fixed bytes, so even the 11 characters of INT_MIN give only
  // 134. snprintf therefore never truncates, and length is the size of the text.
  char text[256];
  const int length = std::snprintf(text, sizeof text,
                                   "<?xml version=\"1.0\" encoding=\"GB2312\" ?> \r\n"
                                   "<product> \r\n"
                                   "<productid> \r\n"
                                   "<campaignId>%d</campaignId> \r\n"
                                   "</productid> \r\n"
                                   "</product> ",
                                   campaignId);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string FindCampaignId(std::string_view fileBytes) {
  const std::string text(fileBytes.substr(0, fileBytes.find('\0')));
  const std::size_t open = FindAtCharBoundary(text, kOpenTag);
  if (open == std::string::npos) return std::string();
  // The closing tag is searched only after the opening one, so a stray </campaignId> before it
  // does not count. rest starts at a character boundary because the tag is ASCII.
  const std::string rest = text.substr(open + kOpenTag.size());
  const std::size_t close = FindAtCharBoundary(rest, kCloseTag);
  if (close == std::string::npos) return std::string();
  return TrimWhiteSpace(rest.substr(0, close));
}
