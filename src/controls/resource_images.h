// Pictures carried in the executable's resources.
//
// Called on the user-interface thread only. LoadPngResource needs GDI+ started.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include "controls/gdiplus_api.h"

// One OLE picture from a "JPEG" resource, with its size in device pixels and in HIMETRIC units.
struct ResourcePicture {
  IPicture* picture = nullptr;  // one COM reference, released by ReleaseResourcePicture
  LONG widthPixels = 0;
  LONG heightPixels = 0;
  LONG widthHimetric = 0;
  LONG heightHimetric = 0;
};

// 1 on success, 0 on failure. The reference device supplies the resolution for the pixel size.
int LoadJpegResource(ResourcePicture& target, WORD resourceId, HDC referenceDevice);
// Releases the picture if one is held; safe to call again.
void ReleaseResourcePicture(ResourcePicture& target);
// Draws the picture at (0, 0) with its pixel size; a record without a picture draws nothing.
void RenderResourcePicture(const ResourcePicture& source, HDC target);
// The "PNG" resource 175 as a new GDI+ image, or none when it cannot be built: memory runs out,
// GDI+ could not be loaded or did not start, or the resource does not decode.
UniqueGdipImage LoadPngResource();
