#include "digest/stream_digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::vector<unsigned char>& Bytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> generated(3 * 1024 * 1024 + 17);
    std::mt19937 random(29);
    for (unsigned char& byte : generated) byte = static_cast<unsigned char>(random());
    return generated;
  }();
  return bytes;
}

enum class Reads { Whole, Short, Scribbling };

// Serves the first `length` bytes of Bytes(). Short reads end off block boundaries; a scribbling
// read first fills the whole buffer with other bytes, so a block still being hashed while its
// buffer is refilled shows as a wrong digest.
StreamReader ReaderOf(size_t length, Reads reads, size_t& offset) {
  return [length, reads, &offset](unsigned char* buffer, size_t capacity, size_t& got) {
    if (reads == Reads::Scribbling) {
      std::memset(buffer, 0xEE, capacity);
      std::this_thread::yield();
    }
    const size_t most = reads == Reads::Short ? std::min<size_t>(capacity, 7777) : capacity;
    got = std::min(most, length - offset);
    std::memcpy(buffer, Bytes().data() + offset, got);
    offset += got;
    return true;
  };
}

Sha256Digest Sha256Of(const unsigned char* data, size_t length) {
  Sha256 sha256;
  sha256.Update(data, length);
  return sha256.Finish();
}

TEST(DigestStream, GivesTheDigestsOfEveryByteOnOneThreadAndOnTwo) {
  const size_t kMiB = 1024 * 1024;
  const size_t lengths[] = {0, 1, 65535, 65537, kMiB - 1, kMiB, kMiB + 1, Bytes().size()};
  // The expected length only picks the path; a file can also change length after it was measured.
  const uint64_t expectedLengths[] = {0, kTwoThreadDigestsFrom - 1, kTwoThreadDigestsFrom, uint64_t{5} << 30};
  for (size_t length : lengths) {
    const Digest md5 = DigestOfBuffer(Bytes().data(), static_cast<uint32_t>(length));
    const Sha256Digest sha256 = Sha256Of(Bytes().data(), length);
    for (uint64_t expected : expectedLengths) {
      for (Reads reads : {Reads::Whole, Reads::Short, Reads::Scribbling}) {
        for (bool withSha256 : {false, true}) {
          size_t offset = 0;
          StreamDigests digests;
          const std::string where = "length " + std::to_string(length) + ", expected " + std::to_string(expected) +
                                    ", reads " + std::to_string(static_cast<int>(reads)) +
                                    (withSha256 ? ", with SHA-256" : ", MD5 only");
          ASSERT_TRUE(DigestStream(ReaderOf(length, reads, offset), withSha256, expected, digests)) << where;
          EXPECT_EQ(offset, length) << where;
          EXPECT_EQ(digests.md5, md5) << where;
          EXPECT_EQ(digests.sha256, withSha256 ? sha256 : Sha256Digest{}) << where;
        }
      }
    }
  }
}

TEST(DigestStream, AReadThatFailsOrThrowsMidwayEndsTheStream) {
  for (uint64_t expected : {uint64_t{0}, uint64_t{kTwoThreadDigestsFrom}}) {
    for (bool throws : {false, true}) {
      // The third read fails, while the helper may still hash the second block.
      int reads = 0;
      const StreamReader read = [&reads, throws](unsigned char* buffer, size_t capacity, size_t& got) {
        if (++reads == 3) {
          if (throws) throw std::runtime_error("read");
          return false;
        }
        std::memset(buffer, 'x', capacity);
        got = capacity;
        return true;
      };
      StreamDigests digests;
      const std::string where = "expected " + std::to_string(expected) + (throws ? ", throws" : ", fails");
      if (throws) {
        EXPECT_THROW(DigestStream(read, true, expected, digests), std::runtime_error) << where;
      } else {
        EXPECT_FALSE(DigestStream(read, true, expected, digests)) << where;
      }
      EXPECT_EQ(reads, 3) << where;
    }
  }
}

}  // namespace
