// SHA-256 (FIPS 180-4), streaming, with two interchangeable block functions: a portable one and
// one for x86 processors with the SHA extensions, chosen at run time. Signed releases list every
// file's SHA-256, and verification reads every installed file, so the hash runs at the speed of
// the processor's own instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "digest/block_buffer.h"

using Sha256Digest = std::array<uint8_t, 32>;

enum class Sha256Path { Portable, ShaExtensions };

// Whether this processor (and build) can run the SHA-extension path.
bool Sha256ShaExtensionsAvailable();

// Streaming SHA-256 over any number of bytes (the bit length is kept in 64 bits). Not
// thread-safe; use one object per thread.
class Sha256 {
 public:
  // The fastest path this processor runs.
  Sha256();
  // A chosen path, for tests and benchmarks; ShaExtensions only where available.
  explicit Sha256(Sha256Path path);
  void Update(const void* data, size_t length);
  // Ends the message and returns its digest; the object must not be updated afterwards.
  Sha256Digest Finish();
  // The path this object runs (a request for ShaExtensions where they are missing runs Portable).
  Sha256Path path() const;

 private:
  using CompressFunction = void (*)(uint32_t state[8], const unsigned char* blocks, size_t count);

  CompressFunction compress_;
  uint32_t state_[8];
  BlockBuffer buffer_;
};

// The usual lower-case hex text of a digest (what sha256sum prints).
std::string Sha256ToHex(const Sha256Digest& digest);
// Reads exactly 64 hex digits (either case); false for anything else.
bool Sha256FromHex(const std::string& text, Sha256Digest& digest);
