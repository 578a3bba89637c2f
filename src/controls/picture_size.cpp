/*
 * Converts HIMETRIC lengths to pixels in 64-bit arithmetic, so the product cannot overflow.
 */
#include "controls/picture_size.h"

int32_t HimetricToPixels(int32_t himetric, int32_t pixelsPerInch) {
  if (pixelsPerInch == 0) return 0;
  int64_t product = static_cast<int64_t>(himetric) * pixelsPerInch;
  int64_t half = kHimetricPerInch / 2;
  // Example: 1000 at 96 dpi gives (96000 + 1270) / 2540 = 38.
  int64_t rounded = product >= 0 ? (product + half) / kHimetricPerInch : (product - half) / kHimetricPerInch;
  return static_cast<int32_t>(rounded);
}
