#include "app/progress_status.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The promotional rows as the user reads them, in their order.
const char* const kExpectedRows[] = {
    "全行业最彻底的永久免费平台",
    "别人高价指标功能  永久免费",
    "别人高价主力资金分析功能  永久免费",
    "别人高价基金、QFII、私募跟庄功能  永久免费",
    "金牛炒股大赛10大高手实时持仓  永久免费",
    "主流股票软件付费功能  永久免费是我们的承诺",
};

TEST(ProgressText, TruncatesTheFloatPercentage) {
  const struct {
    float fraction;
    const char* text;
  } cases[] = {
      {0.0f, "...0%"},
      {0.004f, "...0%"},
      {0.5f, "...50%"},
      {0.999f, "...99%"},
      {1.0f, "...100%"},
      // Held as 0.699999988f and 0.289999992f: the product with 100 is truncated.
      {7.0f / 10.0f, "...69%"},
      {29.0f / 100.0f, "...28%"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgressText(c.fraction), c.text) << c.fraction;
}

TEST(StatusLine, PromotionalLinesAndFailureLineAreTheTexts) {
  ASSERT_EQ(kPromotionalLineCount, 6);
  for (int row = 0; row < kPromotionalLineCount; ++row) {
    EXPECT_STREQ(kPromotionalLines[row], kExpectedRows[row]) << "row " << row;
  }
  EXPECT_EQ(std::strlen(kExpectedRows[4]), 38u);
  EXPECT_STREQ(kNetworkFailureLine, "连接服务器失败，请检查网络。网络正常后，系统将自动进行安装。");
  EXPECT_EQ(std::strlen(kNetworkFailureLine), 60u);
}

TEST(StatusLine, RotatesEveryThreeSecondsStartingWithRowZeroTwice) {
  StatusLine line;
  EXPECT_EQ(line.statusText, kExpectedRows[0]);
  uint32_t now = 1000;
  AdvanceStatusLine(line, now, false);
  EXPECT_EQ(line.statusText, kExpectedRows[0]);
  EXPECT_EQ(line.sloganIndex, 0);
  // Not yet: 2,999 ms after the first tick.
  AdvanceStatusLine(line, now + 2999, false);
  EXPECT_EQ(line.sloganIndex, 0);

  const int expectedRows[] = {0, 1, 2, 3, 4, 5, 0, 1};
  for (int row : expectedRows) {
    now += 3000;
    AdvanceStatusLine(line, now, false);
    EXPECT_EQ(line.statusText, kExpectedRows[row]) << "at " << now;
    AdvanceStatusLine(line, now + 200, false);  // a tick in between changes nothing
    EXPECT_EQ(line.statusText, kExpectedRows[row]);
  }
}

TEST(StatusLine, SurvivesTheTickCounterWrapping) {
  StatusLine line;
  AdvanceStatusLine(line, 0xFFFFF000u, false);
  AdvanceStatusLine(line, 0xFFFFF000u + 3000u, false);  // wraps past zero
  EXPECT_EQ(line.sloganIndex, 1);
  AdvanceStatusLine(line, 0xFFFFF000u + 3100u, false);
  EXPECT_EQ(line.sloganIndex, 1);
}

TEST(StatusLine, NetworkFailureHoldsTheRotation) {
  StatusLine line;
  AdvanceStatusLine(line, 0, false);
  AdvanceStatusLine(line, 3000, false);  // row 0, index 1
  for (uint32_t t = 3200; t < 20000; t += 200) {
    AdvanceStatusLine(line, t, true);
    EXPECT_EQ(line.statusText, kNetworkFailureLine);
    EXPECT_EQ(line.sloganIndex, 1);
  }
  // Back online long after the last rotation: the next row at once.
  AdvanceStatusLine(line, 20000, false);
  EXPECT_EQ(line.statusText, kExpectedRows[1]);
  EXPECT_EQ(line.sloganIndex, 2);

  // A failing first tick starts the rotation clock all the same.
  StatusLine failedFirst;
  AdvanceStatusLine(failedFirst, 0, true);
  AdvanceStatusLine(failedFirst, 3000, false);
  EXPECT_EQ(failedFirst.statusText, kPromotionalLines[0]);
  EXPECT_EQ(failedFirst.sloganIndex, 1);
}

}  // namespace
