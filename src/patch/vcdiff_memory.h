// The decoder's three ends over bytes in memory: for small files, the tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "patch/vcdiff_decoder.h"

// Serves the decoder from memory. MemoryVcdiffInput hands out a caller's buffer front to back,
// MemoryVcdiffSource reads a caller's buffer by offset, and MemoryVcdiffTarget appends to its own
// vector. The input and the source keep only pointers, so the caller's bytes must outlive them.
class MemoryVcdiffInput : public VcdiffInput {
 public:
  MemoryVcdiffInput(const uint8_t* data, size_t size) : next_(data), left_(size) {}
  size_t Read(uint8_t* out, size_t length) override {
    // Returns fewer bytes than asked only once the buffer is exhausted, and 0 on every call after
    // that.
    const size_t taken = std::min(length, left_);
    if (taken > 0) std::memcpy(out, next_, taken);
    next_ += taken;
    left_ -= taken;
    return taken;
  }

 private:
  const uint8_t* next_;
  size_t left_;
};

class MemoryVcdiffSource : public VcdiffSource {
 public:
  MemoryVcdiffSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override {
    // The check is written so offset plus length cannot overflow; a 10-byte buffer refuses offset
    // 8 with length 3.
    if (offset > size_ || length > size_ - offset) return false;
    if (length > 0) std::memcpy(out, data_ + offset, length);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class MemoryVcdiffTarget : public VcdiffTarget {
 public:
  bool Write(const uint8_t* data, size_t length) override {
    // Always returns true; the bytes pile up in `bytes` in the order written.
    bytes.insert(bytes.end(), data, data + length);
    return true;
  }
  std::vector<uint8_t> bytes;
};
