/*
 * Decodes an artwork file the way the installer does and draws it into a 600 x 300 bitmap for
 * pixel comparison. The file's bytes are copied into movable global memory and wrapped in a
 * stream, OleLoadPicture decodes them, and the picture is rendered into a memory DC. Any empty or
 * unreadable file, or a failed allocation, stream or decode, gives an empty ScreenCapture.
 */
#include "support/artwork.h"

#include <ole2.h>
#include <olectl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/com_ptr.h"
#include "framework/handle.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 300;

}  // namespace

ScreenCapture RenderArtwork(const std::string& fileName) {
  std::ifstream file(SourceDir() + "\\src\\resources\\art\\" + fileName, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return ScreenCapture();
  UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!block) return ScreenCapture();
  std::memcpy(::GlobalLock(block.get()), bytes.data(), bytes.size());
  ::GlobalUnlock(block.get());
  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(block.get(), TRUE, stream.put()))) return ScreenCapture();
  // The stream was created with delete-on-release, so it owns the memory from here; keeping it in
  // the guard as well would free it twice.
  block.release();  // the stream frees it now
  ComPtr<IPicture> picture;
  if (FAILED(::OleLoadPicture(stream.get(), static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture.put()))))
    return ScreenCapture();
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  WindowDc screen(nullptr);
  UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
  UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), kWidth, kHeight));
  SelectedObject selected(memory.get(), bitmap.get());
  // HIMETRIC source coordinates run bottom-up, so starting the source at `height` with extent
  // -height draws the picture upright, stretched to 600 x 300.
  picture->Render(memory.get(), 0, 0, kWidth, kHeight, 0, height, width, -height, nullptr);
  return CaptureDc(memory.get(), 0, 0, kWidth, kHeight);
}
