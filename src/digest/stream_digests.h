// MD5 and, when asked, SHA-256 of a stream read once to its end. A long stream that needs both
// is hashed on two threads, so it takes about as long as MD5 alone: SHA-256 of each block runs
// on a helper thread while the calling thread computes the block's MD5 and reads the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "digest/md5.h"
#include "digest/sha256.h"

// Fills up to `capacity` bytes of `buffer` and sets `got`; 0 means the end of the stream. False
// when the read failed.
using StreamReader = std::function<bool(unsigned char* buffer, size_t capacity, size_t& got)>;

struct StreamDigests {
  Digest md5{};
  Sha256Digest sha256{};  // left all zero unless asked for
};

// Below this a second thread costs more to start and feed than it saves.
constexpr uint64_t kTwoThreadDigestsFrom = 8u * 1024 * 1024;

// Reads the stream to its end and fills `digests` from every byte read. `expectedLength` (the
// file's size, say) only chooses between one thread and two: the digests are those of what was
// read, however long. False when a read failed. Blocks; any helper thread has ended on return.
// Falls back to one thread when no thread can be started. Throws only what `read` or the
// allocation of its buffers throws.
bool DigestStream(const StreamReader& read, bool withSha256, uint64_t expectedLength, StreamDigests& digests);
