// The text of the product's campaign file, data\productid.xml, written and searched as bytes.
#pragma once

#include <string>
#include <string_view>

// The six-line file for a campaign number: GB2312 declaration, every line ending in a blank,
// CR LF between lines and none after the last (127 bytes for 4001).
std::string FormatProductIdXml(int campaignId);

// The text between the first <campaignId> and the next </campaignId>, blanks trimmed; empty when
// either tag is missing. The file is not parsed as XML; its text ends at the first zero byte and
// the search moves over whole GBK characters.
std::string FindCampaignId(std::string_view fileBytes);
