#include "controls/resource_images.h"

#include <cstring>

#include "controls/picture_size.h"
#include "framework/app.h"
#include "framework/com_ptr.h"
#include "framework/handle.h"
#include "resources/resource.h"

int LoadJpegResource(ResourcePicture& target, WORD resourceId, HDC referenceDevice) {
  HINSTANCE module = AppInstance();
  HRSRC info = ::FindResourceA(module, MAKEINTRESOURCEA(resourceId), "JPEG");
  if (!info) return 0;
  HGLOBAL resource = ::LoadResource(module, info);
  if (!resource) return 0;
  DWORD size = ::SizeofResource(module, info);

  // The block is ours on every path: the stream is created without delete-on-release.
  UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, size));
  if (!block) return 0;
  void* destination = ::GlobalLock(block.get());
  const void* source = ::LockResource(resource);
  if (!destination || !source) {
    if (destination) ::GlobalUnlock(block.get());
    return 0;
  }
  std::memcpy(destination, source, size);
  ::GlobalUnlock(block.get());

  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(block.get(), FALSE, stream.put()))) return 0;
  HRESULT loaded = ::OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                                    reinterpret_cast<void**>(&target.picture));
  stream.reset();
  if (FAILED(loaded) || !target.picture) return 0;

  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  target.picture->get_Width(&width);
  target.picture->get_Height(&height);
  target.widthHimetric = width;
  target.heightHimetric = height;
  target.widthPixels = HimetricToPixels(width, ::GetDeviceCaps(referenceDevice, LOGPIXELSX));
  target.heightPixels = HimetricToPixels(height, ::GetDeviceCaps(referenceDevice, LOGPIXELSY));
  return 1;
}

void ReleaseResourcePicture(ResourcePicture& target) {
  if (!target.picture) return;
  target.picture->Release();
  target.picture = nullptr;
}

void RenderResourcePicture(const ResourcePicture& source, HDC target) {
  if (!source.picture) return;
  // HIMETRIC grows upwards, so the source rectangle is given upside down.
  source.picture->Render(target, 0, 0, source.widthPixels, source.heightPixels, 0, source.heightHimetric,
                         source.widthHimetric, -source.heightHimetric, nullptr);
}

UniqueGdipImage LoadPngResource() {
  HINSTANCE module = AppInstance();
  HRSRC info = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_PNG_MARK), "PNG");
  if (!info) return UniqueGdipImage();
  HGLOBAL resource = ::LoadResource(module, info);
  if (!resource) return UniqueGdipImage();
  const void* source = ::LockResource(resource);
  DWORD size = ::SizeofResource(module, info);
  if (!source) return UniqueGdipImage();

  UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block) return UniqueGdipImage();
  void* destination = ::GlobalLock(block.get());
  if (!destination) return UniqueGdipImage();
  std::memcpy(destination, source, size);
  ::GlobalUnlock(block.get());

  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(block.get(), TRUE, stream.put()))) return UniqueGdipImage();
  block.release();  // the stream frees it with its last reference, which the image will hold

  const GdiPlusApi& gdiplus = GdiPlus();
  if (!gdiplus.complete()) return UniqueGdipImage();
  // The image keeps its own reference to the stream for as long as it lives. A GDI+ that did not
  // start, or a stream it cannot decode, gives no image.
  Gdiplus::GpImage* image = nullptr;
  if (gdiplus.GdipLoadImageFromStream(stream.get(), &image) != Gdiplus::Ok) return UniqueGdipImage();
  return UniqueGdipImage(image);
}
