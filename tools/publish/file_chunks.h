// Reading a file once, chunk by chunk, for whatever hashes or copies it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

// Hands `take` every byte of `path` in order, 64 KiB at a time. False when the file could not be
// opened or a read failed.
inline bool ReadInChunks(const std::filesystem::path& path, const std::function<void(const char*, size_t)>& take) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    take(chunk.data(), static_cast<size_t>(got));
  }
  return !in.bad();
}
