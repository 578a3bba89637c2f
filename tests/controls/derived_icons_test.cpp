// Grey and darker copies of an icon, read back pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controls/derived_icons.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 2;

// Pixels as 0xAARRGGBB, the order of a 32-bit DIB.
const uint32_t kSource[kWidth * kHeight] = {
    0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF6496C8, 0xFF010203, 0x80FECA67,
    0x00000000, 0x00FF0000, 0xFF010101, 0xFF000100, 0xFF808080, 0xFF123456, 0xFFFFFFFF, 0x40FFFFFF,
};
// Each grey value is the brightness with weights 0.299, 0.587 and 0.114, truncated, written to all
// three channels with alpha kept: 0xFF6496C8 gives 100*0.299 + 150*0.587 + 200*0.114 = 140.75, so
// 0xFF8C8C8C.
const uint32_t kGrey[kWidth * kHeight] = {
    0xFF000000, 0xFF4C4C4C, 0xFF959595, 0xFF1D1D1D, 0xFFFFFFFF, 0xFF8C8C8C, 0xFF010101, 0x80CECECE,
    0x00000000, 0x004C4C4C, 0xFF010101, 0xFF000000, 0xFF808080, 0xFF2D2D2D, 0xFFFFFFFF, 0x40FFFFFF,
};
// Each channel is cut to three quarters and truncated, with alpha kept: 0x64, 0x96 and 0xC8 become
// 75, 112 and 150, that is 0x4B, 0x70 and 0x96.
const uint32_t kDarker[kWidth * kHeight] = {
    0xFF000000, 0xFFBF0000, 0xFF00BF00, 0xFF0000BF, 0xFFBFBFBF, 0xFF4B7096, 0xFF000102, 0x80BE974D,
    0x00000000, 0x00BF0000, 0xFF000000, 0xFF000000, 0xFF606060, 0xFF0D2740, 0xFFBFBFBF, 0x40BFBFBF,
};
// One row of 8 pixels per 16-bit word: the left half of the first row and the right half of the
// second are transparent.
const BYTE kMask[4] = {0xF0, 0x00, 0x0F, 0x00};

// The negative height makes the DIB top-down, so row 0 comes first in memory, in the same order as
// the tables.
BITMAPINFO Format32() {
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = kWidth;
  format.bmiHeader.biHeight = -kHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  return format;
}

// The icon is built from the 32-bit colour bitmap and the 1-bit mask with hotspot (4, 1);
// CreateIconIndirect keeps copies of both bitmaps, so they are deleted here.
HICON MakeSourceIcon() {
  BITMAPINFO format = Format32();
  void* bits = nullptr;
  HBITMAP colour = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::copy(std::begin(kSource), std::end(kSource), static_cast<uint32_t*>(bits));
  HBITMAP mask = ::CreateBitmap(kWidth, kHeight, 1, 1, kMask);
  ICONINFO info = {TRUE, 4, 1, mask, colour};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(colour);
  ::DeleteObject(mask);
  return icon;
}

struct IconPixels {
  std::vector<uint32_t> colour;
  std::vector<BYTE> mask;  // 1-bit rows padded to 32 bits
  DWORD hotspotX = 0;
  DWORD hotspotY = 0;
};

// Reads both bitmaps back in the same top-down format; if GetIconInfo fails the vectors stay
// empty, which the caller's size check reports. The bitmaps GetIconInfo hands out are deleted
// before returning.
IconPixels ReadIcon(HICON icon) {
  IconPixels result;
  ICONINFO info = {};
  if (!::GetIconInfo(icon, &info)) return result;
  HDC screen = ::GetDC(nullptr);
  BITMAPINFO format = Format32();
  result.colour.resize(kWidth * kHeight);
  ::GetDIBits(screen, info.hbmColor, 0, kHeight, result.colour.data(), &format, DIB_RGB_COLORS);
  // The 1-bit header needs room behind it for the two-entry palette that GetDIBits writes.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD palette[2];
  } monochrome = {};
  monochrome.header = format.bmiHeader;
  monochrome.header.biBitCount = 1;
  // 1-bit rows come back padded to 32 bits, so each 8-pixel row takes 4 bytes.
  result.mask.resize(4 * kHeight);
  ::GetDIBits(screen, info.hbmMask, 0, kHeight, result.mask.data(), reinterpret_cast<BITMAPINFO*>(&monochrome),
              DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  result.hotspotX = info.xHotspot;
  result.hotspotY = info.yHotspot;
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return result;
}

// The mask is compared with the source read back through the same path, not with kMask, whose rows
// are padded to 16 bits rather than 32.
void ExpectDerived(HICON (*make)(HICON), const uint32_t (&expected)[kWidth * kHeight]) {
  HICON source = MakeSourceIcon();
  ASSERT_NE(source, nullptr);
  HICON derived = make(source);
  ASSERT_NE(derived, nullptr);
  const IconPixels original = ReadIcon(source);
  const IconPixels copy = ReadIcon(derived);
  ASSERT_EQ(copy.colour.size(), static_cast<size_t>(kWidth * kHeight));
  for (int i = 0; i < kWidth * kHeight; ++i)
    EXPECT_EQ(copy.colour[i], expected[i]) << std::hex << "pixel " << std::dec << i << " from " << std::hex
                                           << kSource[i];
  EXPECT_EQ(copy.mask, original.mask) << "the copy keeps the source's mask";
  EXPECT_EQ(copy.hotspotX, 4u);
  EXPECT_EQ(copy.hotspotY, 1u);
  ::DestroyIcon(derived);
  ::DestroyIcon(source);
}

TEST(DerivedIcons, GreyCopyHasTheBrightnessOfEachPixel) { ExpectDerived(MakeGreyIcon, kGrey); }

TEST(DerivedIcons, DarkerCopyTakesAQuarterOff) { ExpectDerived(MakeDarkerIcon, kDarker); }

TEST(DerivedIcons, NothingToDeriveFromGivesNoIcon) {
  EXPECT_EQ(MakeGreyIcon(nullptr), nullptr);
  // A handle value that is not an icon also gives no icon.
  EXPECT_EQ(MakeDarkerIcon(reinterpret_cast<HICON>(0x1234)), nullptr);
}

}  // namespace
