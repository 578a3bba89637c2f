#include "controls/derived_icons.h"

#include <cstdint>
#include <vector>

#include "controls/face_colours.h"
#include "framework/handle.h"

namespace {

HICON MakeDerivedIcon(HICON source, FaceColour (*transform)(FaceColour)) {
  if (!source) return nullptr;
  ICONINFO info = {};
  if (!::GetIconInfo(source, &info)) return nullptr;
  UniqueBitmap colour(info.hbmColor);
  UniqueBitmap mask(info.hbmMask);
  BITMAP shape = {};
  // A monochrome icon has no colour bitmap to derive from.
  if (!colour || !mask || !::GetObjectA(colour.get(), sizeof shape, &shape)) return nullptr;
  const int width = shape.bmWidth;
  const int height = shape.bmHeight;

  WindowDc screen(nullptr);
  if (!screen.get()) return nullptr;

  // Read and write as top-down 32-bit pixels 0xAARRGGBB, whatever the bitmap's own format, so
  // that an alpha channel passes through untouched.
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (::GetDIBits(screen.get(), colour.get(), 0, static_cast<UINT>(height), pixels.data(), &format,
                  DIB_RGB_COLORS) != height)
    return nullptr;

  for (uint32_t& pixel : pixels) {
    const FaceColour original = MakeFaceColour((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    if (original == 0) continue;
    const FaceColour changed = transform(original);
    pixel = (pixel & 0xFF000000u) | (static_cast<uint32_t>(RedOf(changed)) << 16) |
            (static_cast<uint32_t>(GreenOf(changed)) << 8) | static_cast<uint32_t>(BlueOf(changed));
  }

  UniqueBitmap derived(::CreateBitmap(width, height, shape.bmPlanes, shape.bmBitsPixel, nullptr));
  if (!derived || ::SetDIBits(screen.get(), derived.get(), 0, static_cast<UINT>(height), pixels.data(),
                              &format, DIB_RGB_COLORS) != height)
    return nullptr;

  // The system copies both bitmaps into the new icon; ours are deleted on return.
  ICONINFO result = {TRUE, info.xHotspot, info.yHotspot, mask.get(), derived.get()};
  return ::CreateIconIndirect(&result);
}

}  // namespace

HICON MakeGreyIcon(HICON icon) { return MakeDerivedIcon(icon, GreyedColour); }

HICON MakeDarkerIcon(HICON icon) { return MakeDerivedIcon(icon, DarkenedColour); }
