// Hashes one file with the installer's MD5 and prints "<md5sum-style hex> <seconds>", the time
// spent reading and hashing (without the program's start, which under Wine is not MD5's).
// Built by md5_bench.sh natively and for Windows.
#include <chrono>
#include <cstdio>
#include <vector>

#include "digest/md5.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: md5_file <file>\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "md5_file: cannot open %s\n", argv[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> chunk(64 * 1024);  // the size FileMatchesDigest reads with
  Md5 md5;
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) md5.Update(chunk.data(), got);
  const Digest digest = md5.Finish();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::fclose(file);
  std::printf("%s %.3f\n", DigestToRfcHex(digest).c_str(), elapsed.count());
  return 0;
}
