/*
 * Serves random reads of a file through a small set of fixed-size cached blocks and replaces the
 * least recently used block on a miss. ReadAt splits a request at block boundaries and copies from
 * each block that Fetch returns.
 */
#include "patch/cached_source.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CachedVcdiffSource::ReadAt(uint64_t offset, uint8_t* out, size_t length) {
  // The length is compared against size_ - offset, so offset + length cannot overflow. With a size
  // of 100, offset 90 and length 20, the read fails.
  if (offset > size_ || length > size_ - offset) return false;
  while (length > 0) {
    const Block* block = Fetch(offset / kBlockSize);
    const size_t within = static_cast<size_t>(offset % kBlockSize);
    if (!block || within >= block->length) return false;
    const size_t taken = std::min(length, block->length - within);
    std::memcpy(out, block->bytes.data() + within, taken);
    out += taken;
    offset += taken;
    length -= taken;
  }
  return true;
}

const CachedVcdiffSource::Block* CachedVcdiffSource::Fetch(uint64_t index) {
  Block* oldest = &blocks_[0];
  for (Block& block : blocks_) {
    // A lastUse of 0 marks an empty or half-loaded slot: it never matches, and it is the first one
    // chosen for replacement.
    if (block.lastUse != 0 && block.index == index) {
      block.lastUse = ++uses_;
      return &block;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  const uint64_t start = index * kBlockSize;
  // The final block of the file may be shorter than kBlockSize.
  const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size_ - start));
  oldest->lastUse = 0;
  try {
    oldest->bytes.resize(kBlockSize);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!file_.ReadAt(start, oldest->bytes.data(), length)) return nullptr;
  oldest->index = index;
  oldest->length = length;
  oldest->lastUse = ++uses_;
  return oldest;
}
