// Colour arithmetic of the skinned button faces.
//
// Colours are 0x00BBGGRR values, the layout of a Windows COLORREF, so the results can be handed
// to GDI unchanged. All results are exact integer arithmetic: the same on every compiler and
// floating-point unit.
#pragma once

#include <cstdint>

using FaceColour = uint32_t;

constexpr FaceColour MakeFaceColour(int red, int green, int blue) {
  return static_cast<FaceColour>(red & 0xFF) | (static_cast<FaceColour>(green & 0xFF) << 8) |
         (static_cast<FaceColour>(blue & 0xFF) << 16);
}
constexpr int RedOf(FaceColour colour) { return static_cast<int>(colour & 0xFF); }
constexpr int GreenOf(FaceColour colour) { return static_cast<int>((colour >> 8) & 0xFF); }
constexpr int BlueOf(FaceColour colour) { return static_cast<int>((colour >> 16) & 0xFF); }

// Raises all three channels by the same amount: `amount`, or less so that no channel passes
// 255. Moving every channel alike keeps the hue, which a per-channel clamp would not.
FaceColour LightenedColour(FaceColour colour, int amount = 30);

// The grey of the same brightness: every channel becomes the integer part of
// 0.299 R + 0.587 G + 0.114 B. Black stays black.
FaceColour GreyedColour(FaceColour colour);

// Each channel c becomes the integer part of c - 0.25 c. Black stays black.
FaceColour DarkenedColour(FaceColour colour);
