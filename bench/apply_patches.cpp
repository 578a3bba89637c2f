// Applies patches with the installer's decoder and checks each result, timing the whole: the work
// an update by patch adds on the user's machine once the patches have arrived.
//
//   apply_patches <source> <patch> <target> [<source> <patch> <target>]...
//
// The patches are read first; the time is that of decoding them, each source read from disk
// through the installer's cache, into memory. Each result is then compared with the expected
// target byte for byte. Prints the seconds taken and the target bytes made; exits 1 on any
// mismatch.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patch/cached_source.h"
#include "patch/vcdiff_memory.h"

namespace {

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The source read by offset from its file, as the installer reads the installed copy.
class FileSource : public VcdiffSource {
 public:
  explicit FileSource(const char* path) : file_(std::fopen(path, "rb")) {}
  ~FileSource() override {
    if (file_) std::fclose(file_);
  }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override {
    return file_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, length, file_) == length;
  }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: apply_patches <source> <patch> <target>...\n");
    return 2;
  }
  // Read before the clock starts: what is timed is the decoding, with the sources read from disk
  // as the installer reads the installed copies.
  std::vector<std::vector<uint8_t>> patches;
  std::vector<std::vector<uint8_t>> expected;
  for (int i = 1; i < argc; i += 3) {
    patches.push_back(ReadAll(argv[i + 1]));
    expected.push_back(ReadAll(argv[i + 2]));
  }
  std::vector<MemoryVcdiffTarget> targets(patches.size());
  const auto started = std::chrono::steady_clock::now();
  for (size_t n = 0; n < patches.size(); ++n) {
    const char* sourcePath = argv[1 + 3 * n];
    std::ifstream sized(sourcePath, std::ios::binary | std::ios::ate);
    const uint64_t sourceSize = static_cast<uint64_t>(sized.tellg());
    FileSource file(sourcePath);
    CachedVcdiffSource source(file, sourceSize);
    MemoryVcdiffInput input(patches[n].data(), patches[n].size());
    targets[n].bytes.reserve(expected[n].size());
    const VcdiffResult result = DecodeVcdiff(input, source, sourceSize, targets[n], expected[n].size());
    if (result != VcdiffResult::Decoded) {
      std::fprintf(stderr, "%s: %s\n", argv[2 + 3 * n], VcdiffResultName(result));
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  uint64_t made = 0;
  for (size_t n = 0; n < patches.size(); ++n) {
    if (targets[n].bytes != expected[n]) {
      std::fprintf(stderr, "%s: decoded to other bytes\n", argv[2 + 3 * n]);
      return 1;
    }
    made += expected[n].size();
  }
  std::printf("%.3f %llu\n", seconds, static_cast<unsigned long long>(made));
  return 0;
}
