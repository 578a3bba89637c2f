/*
 * Derives the capsule bar's caps, straight part and fill edge from its rectangle and a fill
 * fraction.
 */
#include "app/progress_bar.h"

ProgressBarGeometry ComputeProgressBar(float fraction, int left, int top, int right, int bottom) {
  ProgressBarGeometry g{};
  g.radius = (bottom - top) / 2;
  int mid = (top + bottom) / 2;
  g.capTop = mid - g.radius;
  g.capBottom = mid + g.radius;
  g.innerLeft = left + g.radius;
  g.innerRight = right - g.radius;
  int length = g.innerRight - g.innerLeft;
  // Truncates towards zero: left 0, right 200, top 0, bottom 20 give radius 10 and a straight part
  // from 10 to 190, so 0.5 fills to 100.
  g.fillX = static_cast<int>(static_cast<float>(length) * fraction + static_cast<float>(g.innerLeft));
  return g;
}
