// A file of 4 GiB + 1 byte, sparse so it costs no disk, hashed on both SHA-256 paths from one
// read: a length kept in 32 bits, or a block count that wraps, fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "digest/sha256.h"
#include "support/sparse_file.h"

namespace {

constexpr uint64_t kFileSize = (1ULL << 32) + 1;
constexpr char kMarker[] = "Brenlo";
// Python's hashlib over the same content: the marker, zeros, the marker again.
constexpr char kReference[] = "e79bdf5f474b52d4af36304e2fd26433573cba0433ba36c21d6626ba8be44a76";

TEST(Sha256LargeFile, BothPathsOverFourGiBAndOneByte) {
  const std::string path = sparse_file::ScratchPath("sha256_large_file_test");
  ASSERT_TRUE(sparse_file::Create(path, kFileSize, kMarker));
  const bool extensions = Sha256ShaExtensionsAvailable();
  Sha256 portable(Sha256Path::Portable);
  Sha256 accelerated(Sha256Path::ShaExtensions);
  const int64_t total = sparse_file::ReadChunks(path, [&](const void* data, size_t size) {
    portable.Update(data, size);
    if (extensions) accelerated.Update(data, size);
  });
  sparse_file::Remove(path);
  EXPECT_EQ(total, static_cast<int64_t>(kFileSize));
  EXPECT_EQ(Sha256ToHex(portable.Finish()), kReference) << "portable path";
  if (!extensions) GTEST_SKIP() << "the processor has no SHA extensions; only the portable path ran";
  EXPECT_EQ(Sha256ToHex(accelerated.Finish()), kReference) << "SHA-extension path";
}

}  // namespace
