// The 64-byte block buffering that MD5 and SHA-256 share: runs of whole blocks go straight from
// the caller's bytes to the block function, and only a block's remainder is copied to wait for
// the next update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class BlockBuffer {
 public:
  static constexpr size_t kBlockSize = 64;

  // Calls compress(blocks, count) for every complete block, in order.
  template <typename Compress>
  void Feed(const void* data, size_t length, Compress&& compress) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    byteCount_ += length;
    if (pendingSize_ > 0) {
      const size_t take = length < kBlockSize - pendingSize_ ? length : kBlockSize - pendingSize_;
      std::memcpy(pending_ + pendingSize_, bytes, take);
      pendingSize_ += take;
      bytes += take;
      length -= take;
      if (pendingSize_ < kBlockSize) return;
      compress(pending_, size_t{1});
      pendingSize_ = 0;
    }
    const size_t wholeBlocks = length / kBlockSize;
    if (wholeBlocks > 0) {
      compress(bytes, wholeBlocks);
      bytes += wholeBlocks * kBlockSize;
      length -= wholeBlocks * kBlockSize;
    }
    if (length > 0) std::memcpy(pending_, bytes, length);
    pendingSize_ = length;
  }

  uint64_t byteCount() const { return byteCount_; }
  size_t pendingSize() const { return pendingSize_; }

 private:
  uint64_t byteCount_ = 0;
  unsigned char pending_[kBlockSize] = {};
  size_t pendingSize_ = 0;
};
