// A large scratch file that costs no disk: a marker at its start and at its end, zeros between,
// written sparse. For tests of digests over files of 4 GiB and more.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "framework/handle.h"
#else
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#endif

namespace sparse_file {

#ifdef _WIN32

// GetTempPathA gives the folder with a trailing backslash, so plain concatenation works. The
// process id keeps concurrent test processes apart; for example, name "big" in process 4242 gives
// "big_4242.bin" in that folder.
inline std::string ScratchPath(const std::string& name) {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name + "_" + std::to_string(::GetCurrentProcessId()) + ".bin";
}

// Seeks to an absolute offset and writes the whole string in one call; true only when every byte
// was written. Seeking past the end extends the file, and in a sparse file the skipped range takes
// no disk.
inline bool WriteAt(HANDLE file, uint64_t offset, const std::string& data) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
         ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

// The file is marked sparse before any write. That request's result is not checked, so a volume
// without sparse support still gets the file, only at full size on disk. Writing the second marker
// at size minus marker length makes the file exactly size bytes; for example, 4 GiB with a 16-byte
// marker writes at offset 4294967280.
inline bool Create(const std::string& path, uint64_t size, const std::string& marker) {
  UniqueFile file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD ignored = 0;
  ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  return WriteAt(file.get(), 0, marker) && WriteAt(file.get(), size - marker.size(), marker);
}

inline void Remove(const std::string& path) { ::DeleteFileA(path.c_str()); }

// Feeds the whole file to `consume` in chunks of 1 MiB; the number of bytes read, or -1 when the
// file cannot be opened or read.
inline int64_t ReadChunks(const std::string& path, const std::function<void(const void*, size_t)>& consume) {
  // Share mode 0 keeps other openers out while the file is read.
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  std::vector<unsigned char> chunk(1 << 20);
  int64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) return -1;
    // A successful ReadFile with zero bytes means end of file.
    if (got == 0) return total;
    consume(chunk.data(), got);
    total += got;
  }
}

#else

inline std::string ScratchPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".bin");
}

// Writes the first marker, then resize_file extends the file with a hole that reads as zeros. The
// file is then reopened for update, where r+b keeps the contents, and the second marker is written
// to end exactly at size.
inline bool Create(const std::string& path, uint64_t size, const std::string& marker) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fwrite(marker.data(), 1, marker.size(), file);
  std::fclose(file);
  std::filesystem::resize_file(path, size);
  file = std::fopen(path.c_str(), "r+b");
  if (!file) return false;
  const bool written = fseeko(file, static_cast<off_t>(size - marker.size()), SEEK_SET) == 0 &&
                       std::fwrite(marker.data(), 1, marker.size(), file) == marker.size();
  // fclose is checked as well, since buffered writes may only fail when they are flushed.
  return std::fclose(file) == 0 && written;
}

inline void Remove(const std::string& path) { std::filesystem::remove(path); }

inline int64_t ReadChunks(const std::string& path, const std::function<void(const void*, size_t)>& consume) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  std::vector<unsigned char> chunk(1 << 20);
  int64_t total = 0;
  // fread returning 0 ends the loop both at end of file and on error; ferror below tells the two
  // apart.
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0; total += static_cast<int64_t>(got)) {
    consume(chunk.data(), got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? -1 : total;
}

#endif

}  // namespace sparse_file
