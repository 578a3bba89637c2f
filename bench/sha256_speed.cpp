// Hashes the same in-memory data with each SHA-256 path and with MD5, as `openssl speed` does
// (16 KiB updates), and prints "<name> <MB/s>" per line, from the processor time of the hashing
// thread, so other load on the machine does not enter. Built by sha256_bench.sh natively and for
// Windows.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "digest/md5.h"
#include "digest/sha256.h"

#ifdef _WIN32
#include <windows.h>

double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}
#else
#include <time.h>

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
#endif

namespace {

constexpr size_t kUpdateSize = 16 * 1024;

// The best of three runs over `mib` MiB, in MB/s (10^6 bytes per second, as openssl prints).
double Throughput(size_t mib, const std::vector<unsigned char>& data, const std::function<void()>& start,
                  const std::function<void(const unsigned char*, size_t)>& update, const std::function<void()>& finish) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    start();
    const double begin = ThreadSeconds();
    for (size_t done = 0; done < mib * 1024 * 1024; done += kUpdateSize) {
      update(data.data() + done % data.size(), kUpdateSize);
    }
    finish();
    const double seconds = ThreadSeconds() - begin;
    const double rate = static_cast<double>(mib) * 1.048576 / (seconds > 0 ? seconds : 1e-9);
    if (rate > best) best = rate;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 512;
  std::vector<unsigned char> data(1 << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(std::rand());

  Sha256 sha(Sha256Path::Portable);
  Md5 md5;
  const auto shaOn = [&](Sha256Path path) {
    return Throughput(
        mib, data, [&] { sha = Sha256(path); }, [&](const unsigned char* p, size_t n) { sha.Update(p, n); },
        [&] { sha.Finish(); });
  };
  std::printf("sha256-portable %.1f\n", shaOn(Sha256Path::Portable));
  if (Sha256ShaExtensionsAvailable()) std::printf("sha256-extensions %.1f\n", shaOn(Sha256Path::ShaExtensions));
  std::printf("md5 %.1f\n",
              Throughput(
                  mib, data, [&] { md5 = Md5(); }, [&](const unsigned char* p, size_t n) { md5.Update(p, n); },
                  [&] { md5.Finish(); }));
  return 0;
}
