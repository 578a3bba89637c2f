/*
 * Gives the decoder's file ends on Windows through ReadFile. FileVcdiffInput reads the patch
 * forward in chunks, FileVcdiffSource reads at explicit offsets by passing an OVERLAPPED to a
 * synchronous handle, and DigestOfFile streams a whole file through MD5 with a FileVcdiffInput.
 * Both classes open with shared reading and a caching hint that matches how they read: sequential
 * or random.
 */
#include "patch/patch_files.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

HANDLE OpenForReading(const std::string& path, DWORD flags) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// ReadFile takes at most a DWORD at a time.
constexpr size_t kLargestRead = 1u << 30;

}  // namespace

FileVcdiffInput::FileVcdiffInput(const std::string& path)
    : file_(OpenForReading(path, FILE_FLAG_SEQUENTIAL_SCAN)) {}

size_t FileVcdiffInput::Read(uint8_t* out, size_t length) {
  size_t total = 0;
  while (total < length) {
    DWORD got = 0;
    // Each request is capped at 1 GiB so the cast to DWORD never loses bits, whatever the length;
    // a 3 GiB request becomes three calls.
    const DWORD asked = static_cast<DWORD>(std::min(length - total, kLargestRead));
    // A failed call or a zero-byte read ends the loop, so the caller gets a short count and not an
    // error.
    if (!::ReadFile(file_.get(), out + total, asked, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

FileVcdiffSource::FileVcdiffSource(const std::string& path) : file_(OpenForReading(path, FILE_FLAG_RANDOM_ACCESS)) {}

bool FileVcdiffSource::ReadAt(uint64_t offset, uint8_t* out, size_t length) {
  while (length > 0) {
    OVERLAPPED at = {};
    // The 64-bit offset is split into two DWORD halves, so offset 0x100000010 gives Offset 0x10
    // and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min(length, kLargestRead));
    // A synchronous handle reads at the OVERLAPPED's offset and returns when done.
    if (!::ReadFile(file_.get(), out, asked, &got, &at) || got == 0) return false;
    // A partial read advances all three values together, and the loop asks again for the rest at
    // the new offset.
    out += got;
    offset += got;
    length -= got;
  }
  return true;
}

bool DigestOfFile(const std::string& path, Digest& digest, uint64_t& size) {
  FileVcdiffInput file(path);
  if (!file.IsOpen()) return false;
  // The file is read in 64 KiB chunks until Read returns nothing, and the byte count is summed
  // alongside the digest.
  std::vector<uint8_t> chunk(64 * 1024);
  Md5 md5;
  size = 0;
  for (;;) {
    const size_t got = file.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    md5.Update(chunk.data(), got);
    size += got;
  }
  digest = md5.Finish();
  return true;
}
