// A file just over 4 GiB, sparse so it costs no disk: its digest must match a reference
// implementation's. A length kept in 32 bits, or a whole-file buffer, fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "download/download_job.h"
#include "download/md5.h"

#ifdef _WIN32
#include <windows.h>

#include "download/file_digest.h"
#include "framework/handle.h"
#else
#include <unistd.h>

#include <filesystem>
#include <vector>
#endif

namespace {

constexpr uint64_t kFileSize = (1ULL << 32) + 4099;
constexpr char kMarker[] = "Brenlo";
constexpr uint64_t kMarkerSize = sizeof kMarker - 1;
// Python's hashlib over the same content (the marker, zeros, the marker again) gives
// c5368efbcf53aeeac5272d3d649d8876; these are its four state words.
const Digest kReference = {0xfb8e36c5, 0xeaae53cf, 0x3d2d27c5, 0x76889d64};

#ifdef _WIN32

std::string ScratchFile() {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "md5_large_file_test_" + std::to_string(::GetCurrentProcessId()) + ".bin";
}

bool WriteAt(HANDLE file, uint64_t offset, const char* data, DWORD size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
         ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool CreateSparseFile(const std::string& path) {
  UniqueFile file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD ignored = 0;
  ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  return WriteAt(file.get(), 0, kMarker, kMarkerSize) &&
         WriteAt(file.get(), kFileSize - kMarkerSize, kMarker, kMarkerSize);
}

TEST(Md5LargeFile, FileMatchesDigestOverFourGiB) {
  const std::string path = ScratchFile();
  const bool created = CreateSparseFile(path);
  DownloadJob job;
  for (int i = 0; i < 4; ++i) job.digest[i] = kReference[i];
  const bool matches = created && FileMatchesDigest(path, job);
  ::DeleteFileA(path.c_str());
  ASSERT_TRUE(created);
  EXPECT_TRUE(matches);
}

#else

TEST(Md5LargeFile, StreamingDigestOverFourGiB) {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("md5_large_file_test_" + std::to_string(::getpid()) + ".bin");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(kMarker, 1, kMarkerSize, file);
    std::fclose(file);
    std::filesystem::resize_file(path, kFileSize);
    file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fseeko(file, static_cast<off_t>(kFileSize - kMarkerSize), SEEK_SET), 0);
    std::fwrite(kMarker, 1, kMarkerSize, file);
    std::fclose(file);
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<unsigned char> chunk(1 << 20);
  Md5 md5;
  uint64_t total = 0;
  for (size_t got; file && (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0; total += got) {
    md5.Update(chunk.data(), got);
  }
  if (file) std::fclose(file);
  std::filesystem::remove(path);
  EXPECT_EQ(total, kFileSize);
  EXPECT_EQ(md5.Finish(), kReference);
}

#endif

}  // namespace
