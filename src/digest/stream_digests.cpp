#include "digest/stream_digests.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// One thread's read size: small enough to stay in the processor's caches.
constexpr size_t kChunkSize = 64 * 1024;
// Two threads' block size: each hand-over costs two thread wake-ups (under Wine, calls into its
// server), so blocks are large enough for that to vanish beside the hashing.
constexpr size_t kBlockSize = 1024 * 1024;

// SHA-256 on a thread of its own, fed one block at a time.
class Sha256OnHelperThread {
 public:
  Sha256OnHelperThread() : thread_([this] { Run(); }) {}

  ~Sha256OnHelperThread() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      quit_ = true;
    }
    workReady_.notify_one();
    thread_.join();
  }

  Sha256OnHelperThread(const Sha256OnHelperThread&) = delete;
  Sha256OnHelperThread& operator=(const Sha256OnHelperThread&) = delete;

  // Waits until the block handed over before is hashed, then hands over this one. Its bytes must
  // stay unchanged until the next Submit or Finish returns.
  void Submit(const unsigned char* data, size_t length) {
    std::unique_lock<std::mutex> lock(mutex_);
    blockDone_.wait(lock, [this] { return pending_ == nullptr; });
    pending_ = data;
    pendingLength_ = length;
    lock.unlock();
    workReady_.notify_one();
  }

  Sha256Digest Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    blockDone_.wait(lock, [this] { return pending_ == nullptr; });
    // The helper touches sha256_ only while a block is pending.
    return sha256_.Finish();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workReady_.wait(lock, [this] { return pending_ != nullptr || quit_; });
      if (pending_ == nullptr) return;
      const unsigned char* data = pending_;
      const size_t length = pendingLength_;
      lock.unlock();
      sha256_.Update(data, length);
      lock.lock();
      pending_ = nullptr;
      blockDone_.notify_one();
    }
  }

  Sha256 sha256_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable blockDone_;
  const unsigned char* pending_ = nullptr;
  size_t pendingLength_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: starts once everything it uses is built
};

bool DigestOnOneThread(const StreamReader& read, bool withSha256, StreamDigests& digests) {
  std::vector<unsigned char> chunk(kChunkSize);
  Md5 md5;
  Sha256 sha256;
  for (;;) {
    size_t got = 0;
    if (!read(chunk.data(), chunk.size(), got)) return false;
    if (got == 0) break;
    md5.Update(chunk.data(), got);
    if (withSha256) sha256.Update(chunk.data(), got);
  }
  digests.md5 = md5.Finish();
  if (withSha256) digests.sha256 = sha256.Finish();
  return true;
}

// Two buffers in turn: while the helper hashes one, this thread hashes it too (MD5) and then
// reads into the other, which the helper finished with before the last Submit returned.
bool DigestOnTwoThreads(const StreamReader& read, Sha256OnHelperThread& sha256, std::vector<unsigned char> (&blocks)[2],
                        StreamDigests& digests) {
  Md5 md5;
  for (int current = 0;; current ^= 1) {
    std::vector<unsigned char>& block = blocks[current];
    size_t got = 0;
    if (!read(block.data(), block.size(), got)) return false;
    if (got == 0) break;
    sha256.Submit(block.data(), got);
    md5.Update(block.data(), got);
  }
  digests.md5 = md5.Finish();
  digests.sha256 = sha256.Finish();
  return true;
}

}  // namespace

bool DigestStream(const StreamReader& read, bool withSha256, uint64_t expectedLength, StreamDigests& digests) {
  if (!withSha256 || expectedLength < kTwoThreadDigestsFrom) return DigestOnOneThread(read, withSha256, digests);
  // Declared before the helper, so they outlive it even when a read fails or throws mid-block.
  std::vector<unsigned char> blocks[2] = {std::vector<unsigned char>(kBlockSize), std::vector<unsigned char>(kBlockSize)};
  std::unique_ptr<Sha256OnHelperThread> helper;
  try {
    helper.reset(new Sha256OnHelperThread);
  } catch (const std::system_error&) {
    return DigestOnOneThread(read, withSha256, digests);
  }
  return DigestOnTwoThreads(read, *helper, blocks, digests);
}
