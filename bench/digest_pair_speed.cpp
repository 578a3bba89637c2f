// In-memory hashing of one stream with MD5 alone, with MD5 and SHA-256 on one thread, and with
// the two on two threads (DigestStream's paths), best of `runs`, wall-clock time: the two-thread
// path saves time only when a second core is free, so processor time would hide what it gains.
//
//   digest_pair_speed <MiB> <runs>
//
// Prints "md5-only <s>", "both-one-thread <s>" and "both-two-threads <s>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "digest/stream_digests.h"

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 128;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  std::vector<unsigned char> data(mib << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + (i >> 13));
  const char* names[3] = {"md5-only", "both-one-thread", "both-two-threads"};
  double best[3] = {1e9, 1e9, 1e9};
  // In turn within each run, so load that comes and goes falls on every path alike.
  for (int run = 0; run < runs; ++run) {
    for (int mode = 0; mode < 3; ++mode) {
      size_t offset = 0;
      const StreamReader read = [&](unsigned char* buffer, size_t capacity, size_t& got) {
        got = std::min(capacity, data.size() - offset);
        std::memcpy(buffer, data.data() + offset, got);
        offset += got;
        return true;
      };
      StreamDigests digests;
      const auto start = std::chrono::steady_clock::now();
      // The expected length only picks the path.
      const uint64_t expected = mode == 2 ? kTwoThreadDigestsFrom : 0;
      if (!DigestStream(read, mode != 0, expected, digests)) return 1;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      best[mode] = std::min(best[mode], seconds);
    }
  }
  for (int mode = 0; mode < 3; ++mode) std::printf("%s %.3f\n", names[mode], best[mode]);
  return 0;
}
