// One entry of the release's file list and its download state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum JobState : int32_t {
  InPlace = 0,      // the install folder holds the right file, or there is nothing to fetch
  Staged = 1,       // a verified copy waits in the staging folder
  Pending = 2,      // must be downloaded; every job starts here
  Downloading = 3,  // taken by a worker
};

struct DownloadJob {
  uint32_t digest[4] = {0, 0, 0, 0};  // MD5 state words A, B, C, D
  uint32_t sizeLow = 0;               // file size from the list, low word then high word
  uint32_t sizeHigh = 0;
  std::string relativePath;  // below the install and staging folders, beginning with a backslash
  int32_t state = Pending;
  int32_t tries = 0;  // how often a worker took it in this run; the log reports it
  // From a verified signed release: the file must then match this SHA-256 as well as its MD5.
  bool hasSha256 = false;
  std::array<uint8_t, 32> sha256{};

  uint64_t size() const { return (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow; }
  // A job is identified by its digest together with its relative path.
  bool SameJob(const DownloadJob& other) const {
    return digest[0] == other.digest[0] && digest[1] == other.digest[1] && digest[2] == other.digest[2] &&
           digest[3] == other.digest[3] && relativePath == other.relativePath;
  }
};
