#include "controls/face_colours.h"

#include <algorithm>

FaceColour LightenedColour(FaceColour colour, int amount) {
  const int r = RedOf(colour);
  const int g = GreenOf(colour);
  const int b = BlueOf(colour);
  const int step = std::min({amount, 255 - r, 255 - g, 255 - b});
  return MakeFaceColour(r + step, g + step, b + step);
}

FaceColour GreyedColour(FaceColour colour) {
  // Weights in thousandths: the integer division truncates exactly where the real-valued
  // formula would, with no rounding error at values such as white.
  const int level = (299 * RedOf(colour) + 587 * GreenOf(colour) + 114 * BlueOf(colour)) / 1000;
  return MakeFaceColour(level, level, level);
}

FaceColour DarkenedColour(FaceColour colour) {
  // c - 0.25 c = 3c / 4, truncated.
  return MakeFaceColour(3 * RedOf(colour) / 4, 3 * GreenOf(colour) / 4, 3 * BlueOf(colour) / 4);
}
