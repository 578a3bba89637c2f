#include "controls/picture_size.h"

#include <gtest/gtest.h>

TEST(HimetricToPixels, ScalesByTheDeviceResolutionAndRounds) {
  struct Case {
    int32_t himetric;
    int32_t dpi;
    int32_t pixels;
  };
  const Case cases[] = {
      {15875, 96, 600},  // a 600-pixel JPEG as the OLE decoder reports it
      {7938, 96, 300},   {15875, 120, 750}, {7938, 120, 375},
      {127, 10, 1},      // exactly one half rounds up
      {126, 10, 0},      {-127, 10, -1},    // halves round away from zero, as MulDiv does
      {15875, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HimetricToPixels(c.himetric, c.dpi), c.pixels) << c.himetric << " at " << c.dpi << " dpi";
}
