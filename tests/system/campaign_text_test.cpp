/*
 * Checks that FormatProductIdXml reproduces the fixture file byte for byte, and that
 * FindCampaignId returns the first campaignId element's trimmed text, or empty, across a table of
 * inputs.
 */
#include "system/campaign_text.h"

#include <gtest/gtest.h>

#include <string>

#include "system/fixtures.h"

namespace {

TEST(CampaignTextTest, FileFor4001IsTheFixtureByteForByte) {
  const std::string expected = ReadFixture("productid_4001.xml");
  ASSERT_EQ(expected.size(), 127u) << "fixture missing or changed";
  EXPECT_EQ(FormatProductIdXml(4001), expected);
}

// One table row: the file's bytes and the campaign FindCampaignId must return, "" meaning none.
struct FindCase {
  std::string file;
  std::string campaign;
};

// The rows with a zero byte give the length 28 explicitly, since building from the literal alone
// would stop at the zero.
const FindCase kFindCases[] = {
    {"<campaignId> 77 </campaignId>", "77"},
    {"<campaignId>\r\n\t77\t\r\n</campaignId>", "77"},
    {"<campaignId>77", ""},
    {"<product>77</product>", ""},
    {"</campaignId>77<campaignId>", ""},
    {"<campaignId>12</campaignId><campaignId>34</campaignId>", "12"},
    {"<CampaignId>77</CampaignId>", ""},
    {"<campaignId>   </campaignId>", ""},
    {"<!-- 推广活动 --><campaignId>88</campaignId>", "88"},
    {"<campaignId>春节/7?x</campaignId>", "春节/7?x"},
    // The text ends at the first zero byte.
    {std::string("<campaignId>77</camp\0aignId>", 28), ""},
    {std::string("\0<campaignId>77</campaignId>", 28), ""},
    // A lead byte takes the byte after it, so no tag can start there.
    {"\x81<campaignId>5</campaignId>", ""},
};

TEST(CampaignTextTest, FindsTheFirstElementTrimmed) {
  for (const FindCase& c : kFindCases) {
    // Streaming c.file names the failing row in the test output.
    EXPECT_EQ(FindCampaignId(c.file), c.campaign) << c.file;
  }
  EXPECT_EQ(FindCampaignId(FormatProductIdXml(4001)), "4001");
}

}  // namespace
