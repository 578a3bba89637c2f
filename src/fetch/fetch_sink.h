// Where a fetched body goes: the file, and every digest that was asked for, fed with the same
// bytes in the same order. One sink per fetch and per thread.
#pragma once

#include <cstdint>
#include <string>

#include "fetch/fetch_verdict.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "framework/handle.h"

class FetchSink {
 public:
  // Creates the folders on the way to `path` and opens it for writing without sharing: two
  // fetches into the same file cannot interleave, the second fails to open. The file is truncated
  // unless `keepContent` (a partial file that an answer may continue). `md5` and `sha256` (either
  // may be null) must outlive the sink.
  FetchSink(const std::string& path, Md5* md5, bool keepContent = false, Sha256* sha256 = nullptr);

  bool IsOpen() const { return static_cast<bool>(file_); }
  // Prepares the file for an answer's body: FromZero empties it and restarts the digests; Append
  // feeds the digests with the partial file's first `resumeFrom` bytes (its one read) and
  // continues after them. False when the file cannot be prepared.
  bool Begin(BodyPlacement placement, uint64_t resumeFrom);
  // Writes the bytes and feeds them to the digests; false when the file did not take them all.
  bool Write(const char* data, uint32_t size);
  // Closes the file, so that it can be removed; nothing can be written afterwards.
  void Close() { file_.reset(); }
  // The system's error code of the last step that failed on the file (opening it included); 0
  // when none did.
  uint32_t error() const { return error_; }

 private:
  // Keeps the calling thread's last error as this sink's; returns false for chaining.
  bool Failed();

  UniqueFile file_;
  uint32_t error_ = 0;
  Md5* md5_;
  Sha256* sha256_;
};
