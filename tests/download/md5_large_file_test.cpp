// A file just over 4 GiB, sparse so it costs no disk: its digest must match a reference
// implementation's. A length kept in 32 bits, or a whole-file buffer, fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "release/download_job.h"
#include "digest/md5.h"
#include "support/sparse_file.h"

#ifdef _WIN32
#include "release/file_digest.h"
#endif

namespace {

constexpr uint64_t kFileSize = (1ULL << 32) + 4099;
constexpr char kMarker[] = "Brenlo";
// Python's hashlib over the same content (the marker, zeros, the marker again) gives
// c5368efbcf53aeeac5272d3d649d8876; these are its four state words.
const Digest kReference = {0xfb8e36c5, 0xeaae53cf, 0x3d2d27c5, 0x76889d64};

#ifdef _WIN32

TEST(Md5LargeFile, FileMatchesDigestOverFourGiB) {
  const std::string path = sparse_file::ScratchPath("md5_large_file_test");
  const bool created = sparse_file::Create(path, kFileSize, kMarker);
  DownloadJob job;
  for (int i = 0; i < 4; ++i) job.digest[i] = kReference[i];
  const bool matches = created && FileMatchesDigest(path, job);
  sparse_file::Remove(path);
  ASSERT_TRUE(created);
  EXPECT_TRUE(matches);
}

#else

TEST(Md5LargeFile, StreamingDigestOverFourGiB) {
  const std::string path = sparse_file::ScratchPath("md5_large_file_test");
  ASSERT_TRUE(sparse_file::Create(path, kFileSize, kMarker));
  Md5 md5;
  const int64_t total = sparse_file::ReadChunks(path, [&](const void* data, size_t size) { md5.Update(data, size); });
  sparse_file::Remove(path);
  EXPECT_EQ(total, static_cast<int64_t>(kFileSize));
  EXPECT_EQ(md5.Finish(), kReference);
}

#endif

}  // namespace
