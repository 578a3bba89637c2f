/*
 * Builds the process's one GDI+ function table on first request by looking up each flat function
 * by its exported name in the system copy of gdiplus.dll. Callers must check complete() before
 * calling through the table.
 */
#include "controls/gdiplus_api.h"

#include "framework/system_library.h"

namespace {

GdiPlusApi LoadGdiPlus() {
  GdiPlusApi api;
  const HMODULE library = LoadSystemLibrary("gdiplus.dll");
  // Without the library every pointer stays null, so complete() reports false.
  if (!library) return api;
// The field's own type converts the looked-up address, and the stringised name must match the
// export exactly.
#define BIND_GDIPLUS(name) api.name = SystemFunction<decltype(api.name)>(library, #name)
  BIND_GDIPLUS(GdiplusStartup);
  BIND_GDIPLUS(GdiplusShutdown);
  BIND_GDIPLUS(GdipLoadImageFromStream);
  BIND_GDIPLUS(GdipDisposeImage);
  BIND_GDIPLUS(GdipGetImageWidth);
  BIND_GDIPLUS(GdipGetImageHeight);
  BIND_GDIPLUS(GdipCreateFromHDC);
  BIND_GDIPLUS(GdipDeleteGraphics);
  BIND_GDIPLUS(GdipRotateWorldTransform);
  BIND_GDIPLUS(GdipTranslateWorldTransform);
  BIND_GDIPLUS(GdipDrawImageRectI);
#undef BIND_GDIPLUS
  return api;
}

}  // namespace

bool GdiPlusApi::complete() const {
  return GdiplusStartup && GdiplusShutdown && GdipLoadImageFromStream && GdipDisposeImage && GdipGetImageWidth &&
         GdipGetImageHeight && GdipCreateFromHDC && GdipDeleteGraphics && GdipRotateWorldTransform &&
         GdipTranslateWorldTransform && GdipDrawImageRectI;
}

const GdiPlusApi& GdiPlus() {
  // Initialised once, under the language's guarantee for function-local statics, even when threads
  // race on the first call.
  static const GdiPlusApi api = LoadGdiPlus();
  return api;
}
