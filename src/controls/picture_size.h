// Converting a picture's HIMETRIC size into device pixels.
#pragma once

#include <cstdint>

constexpr int32_t kHimetricPerInch = 2540;

// himetric × pixelsPerInch ÷ 2540, rounded to the nearest integer (halves away from zero), as
// MulDiv rounds; 0 when pixelsPerInch is 0.
int32_t HimetricToPixels(int32_t himetric, int32_t pixelsPerInch);
