// The decoder's ends over files on Windows: the patch read in order, the source (the installed
// copy) read by offset. Both are opened for reading only, sharing reading with others, and never
// written. Any thread; one object per decoding.
#pragma once

#include <cstdint>
#include <string>

#include "digest/md5.h"
#include "framework/handle.h"
#include "patch/vcdiff_decoder.h"

class FileVcdiffInput : public VcdiffInput {
 public:
  explicit FileVcdiffInput(const std::string& path);
  bool IsOpen() const { return static_cast<bool>(file_); }
  size_t Read(uint8_t* out, size_t length) override;

 private:
  UniqueFile file_;
};

class FileVcdiffSource : public VcdiffSource {
 public:
  explicit FileVcdiffSource(const std::string& path);
  bool IsOpen() const { return static_cast<bool>(file_); }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  UniqueFile file_;
};

// The MD5 and size of a file's content, from one read; false when it cannot be opened or read.
bool DigestOfFile(const std::string& path, Digest& digest, uint64_t& size);
