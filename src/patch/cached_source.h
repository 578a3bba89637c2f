// A source read through a few cached blocks. The decoder reads the source once per COPY, a few
// bytes at a time and mostly in order; reading the file itself that often would cost a system
// call per copy. Not thread-safe: one per decoding.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "patch/vcdiff_decoder.h"

class CachedVcdiffSource : public VcdiffSource {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kBlocks = 16;

  // `file` is read in whole blocks (the last one shorter) and must outlive this object.
  CachedVcdiffSource(VcdiffSource& file, uint64_t size) : file_(file), size_(size) {}
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  struct Block {
    uint64_t index = 0;
    uint64_t lastUse = 0;  // 0: empty
    size_t length = 0;
    std::vector<uint8_t> bytes;
  };
  // The cached block of this index, read from the file when it is not cached; null when the
  // read failed.
  const Block* Fetch(uint64_t index);

  VcdiffSource& file_;
  const uint64_t size_;
  std::array<Block, kBlocks> blocks_;
  uint64_t uses_ = 0;
};
