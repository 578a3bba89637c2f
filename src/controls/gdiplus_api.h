// GDI+, loaded from the system folder on its first use rather than through the import table:
// gdiplus.dll is no known DLL of Windows 7, so an imported copy would be searched for beside the
// program first (see framework/system_library.h). Only the flat functions are called: the SDK's
// classes call the imported ones.
#pragma once

#include <windows.h>
#include <objidl.h>
// windows.h and objidl.h first: the GDI+ header relies on their types.
#include <gdiplus.h>

#include "framework/handle.h"

// The functions this program calls, with the SDK's signatures. A function the program starts to
// use is added here and bound in gdiplus_api.cpp.
struct GdiPlusApi {
  decltype(&Gdiplus::GdiplusStartup) GdiplusStartup = nullptr;
  decltype(&Gdiplus::GdiplusShutdown) GdiplusShutdown = nullptr;
  decltype(&Gdiplus::DllExports::GdipLoadImageFromStream) GdipLoadImageFromStream = nullptr;
  decltype(&Gdiplus::DllExports::GdipDisposeImage) GdipDisposeImage = nullptr;
  decltype(&Gdiplus::DllExports::GdipGetImageWidth) GdipGetImageWidth = nullptr;
  decltype(&Gdiplus::DllExports::GdipGetImageHeight) GdipGetImageHeight = nullptr;
  decltype(&Gdiplus::DllExports::GdipCreateFromHDC) GdipCreateFromHDC = nullptr;
  decltype(&Gdiplus::DllExports::GdipDeleteGraphics) GdipDeleteGraphics = nullptr;
  decltype(&Gdiplus::DllExports::GdipRotateWorldTransform) GdipRotateWorldTransform = nullptr;
  decltype(&Gdiplus::DllExports::GdipTranslateWorldTransform) GdipTranslateWorldTransform = nullptr;
  decltype(&Gdiplus::DllExports::GdipDrawImageRectI) GdipDrawImageRectI = nullptr;

  // True when the library and every function above were found; only then may they be called.
  bool complete() const;
};

// The one table of the process. The first call loads the library; any thread may call it.
const GdiPlusApi& GdiPlus();

struct GdipImageTraits {
  using Value = Gdiplus::GpImage*;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { GdiPlus().GdipDisposeImage(v); }
};
// A GDI+ image; only a complete table ever makes one.
using UniqueGdipImage = UniqueHandle<GdipImageTraits>;
