#include "app/progress_bar.h"

#include <gtest/gtest.h>

TEST(ProgressBarGeometry, WindowRectangle) {
  const ProgressBarGeometry g = ComputeProgressBar(0.0f, 200, 277, 400, 283);
  EXPECT_EQ(g.radius, 3);
  EXPECT_EQ(g.capTop, 277);
  EXPECT_EQ(g.capBottom, 283);
  EXPECT_EQ(g.innerLeft, 203);
  EXPECT_EQ(g.innerRight, 397);
}

TEST(ProgressBarGeometry, FillEndFollowsFraction) {
  struct Case {
    float fraction;
    int fillX;
  };
  // 194 pixels of straight track from x 203; the end is truncated, never rounded up.
  const Case cases[] = {{0.0f, 203}, {0.5f, 300}, {1.0f, 397}, {0.999f, 396}, {0.0052f, 204}, {0.0051f, 203}};
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeProgressBar(c.fraction, 200, 277, 400, 283).fillX, c.fillX) << "fraction " << c.fraction;
  }
}

TEST(ProgressBarGeometry, OddHeightTruncatesTowardsZero) {
  // Height 7: radius 3 and the middle at 280, so the caps span 277..283 and lose the last row.
  const ProgressBarGeometry g = ComputeProgressBar(0.0f, 0, 277, 100, 284);
  EXPECT_EQ(g.radius, 3);
  EXPECT_EQ(g.capTop, 277);
  EXPECT_EQ(g.capBottom, 283);
}
