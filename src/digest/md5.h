// MD5 (RFC 1321), written here so the installer needs no crypto library.
//
// A digest is the four MD5 state words A, B, C, D after finalisation. The RFC's 16-byte digest
// is these words stored little-endian, so the usual hex text of a digest and the file list's
// "%08x" words show the bytes of each word in opposite orders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "digest/block_buffer.h"

using Digest = std::array<uint32_t, 4>;

// Streaming MD5 over any number of bytes: the bit length is kept in 64 bits, so inputs of
// 4 GiB and more hash correctly. Not thread-safe; use one object per thread.
class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t length);
  // Ends the message and returns its digest; the object must not be updated afterwards.
  Digest Finish();

 private:
  uint32_t state_[4];
  BlockBuffer buffer_;
};

// The digest of one block of bytes, fed in a single update.
Digest DigestOfBuffer(const void* data, uint32_t length);

// The RFC's hex form: the 16 digest bytes in order, lower case (what md5sum prints).
std::string DigestToRfcHex(const Digest& digest);
