#include "system/campaign_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "system/fixtures.h"
#include "support/scratch_folder.h"

namespace {

TEST(CampaignFileTest, WritesTheExactFileOverAnEarlierOneAndReadsItBack) {
  const ScratchFolder scratch("campaign_file_test");
  const std::string installDir = scratch.path() + "\\Maroven\\Tolvar";
  const std::string file = installDir + "\\data\\productid.xml";

  // A first installation: neither the product folder nor data exists yet.
  WriteProductIdXml(installDir);
  const std::string expected = ReadFixture("productid_4001.xml");
  ASSERT_EQ(expected.size(), 127u) << "fixture missing or changed";
  EXPECT_EQ(ReadBytes(file), expected);

  // A longer file of another campaign is replaced, not overwritten in part.
  ASSERT_TRUE(WriteBytes(file, "<campaignId> 77 </campaignId>" + std::string(300, ' ')));
  EXPECT_EQ(ReadCampaignId(file), "77");
  WriteProductIdXml(installDir);
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_EQ(ReadCampaignId(file), "4001");
}

TEST(CampaignFileTest, MissingFileOrFolderGivesNoCampaign) {
  const ScratchFolder scratch("campaign_file_test");
  EXPECT_EQ(ReadCampaignId(scratch.path() + "\\productid.xml"), "");
  EXPECT_EQ(ReadCampaignId(scratch.path()), "");
}

}  // namespace
