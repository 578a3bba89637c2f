// Where a fetched body goes: the file, and every digest that was asked for, fed with the same
// bytes in the same order. One sink per fetch and per thread.
#pragma once

#include <cstdint>
#include <string>

#include "download/md5.h"
#include "framework/handle.h"

class FetchSink {
 public:
  // Creates the folders on the way to `path` and opens it for writing without sharing,
  // truncated: two fetches into the same file cannot interleave, the second fails to open.
  // `md5` (may be null) must outlive the sink.
  FetchSink(const std::string& path, Md5* md5);

  bool IsOpen() const { return static_cast<bool>(file_); }
  // Writes the bytes and feeds them to the digests; false when the file did not take them all.
  bool Write(const char* data, uint32_t size);

 private:
  UniqueFile file_;
  Md5* md5_;
};
