// Random and mutated patches against the decoder, natively under the sanitizers: none may crash,
// read or write out of bounds, ask the source for a byte past its end, or claim a target of
// another size. A fixed number of inputs with a fixed seed, so a failure comes back on every run;
// bench/vcdiff_fuzz.sh runs many more with other seeds (INSTALLER_FUZZ_ITERATIONS,
// INSTALLER_FUZZ_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "patch/cached_source.h"
#include "patch/vcdiff_decoder.h"
#include "patch/vcdiff_memory.h"
#include "patch_cases.h"

namespace {

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// A source that fails the test when the decoder asks for a byte outside it.
class BoundedSource : public VcdiffSource {
 public:
  explicit BoundedSource(const std::vector<uint8_t>& bytes) : memory_(bytes.data(), bytes.size()), size_(bytes.size()) {}
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override {
    if (offset > size_ || length > size_ - offset) {
      ADD_FAILURE() << "source read of " << length << " bytes at " << offset << " past its " << size_ << " bytes";
      return false;
    }
    return memory_.ReadAt(offset, out, length);
  }

 private:
  MemoryVcdiffSource memory_;
  uint64_t size_;
};

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  size_t Below(size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }
  uint8_t AnyByte() { return static_cast<uint8_t>(Below(256)); }

  // One to four changes of the kinds that reach the decoder's checks: flipped bits, the integer
  // coding's edge values, cuts, repeated and inserted runs, and pieces of another patch.
  std::vector<uint8_t> Mutate(std::vector<uint8_t> patch, const std::vector<uint8_t>& other) {
    static const uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF, 0x04, 0x05};
    for (size_t n = 1 + Below(4); n > 0; --n) {
      const size_t at = Below(patch.size() + 1);
      switch (Below(7)) {
        case 0:
          if (at < patch.size()) patch[at] ^= static_cast<uint8_t>(1u << Below(8));
          break;
        case 1:
          if (at < patch.size()) patch[at] = kEdges[Below(sizeof kEdges)];
          break;
        case 2:
          patch.resize(at);
          break;
        case 3: {
          const size_t length = Below(std::min<size_t>(64, patch.size() - at) + 1);
          const std::vector<uint8_t> run(patch.begin() + at, patch.begin() + at + length);
          patch.insert(patch.begin() + at, run.begin(), run.end());
          break;
        }
        case 4:
          for (size_t i = Below(8) + 1; i > 0; --i) patch.insert(patch.begin() + Below(patch.size() + 1), AnyByte());
          break;
        case 5:
          if (at < patch.size()) patch.erase(patch.begin() + at, patch.begin() + at + Below(std::min<size_t>(16, patch.size() - at) + 1));
          break;
        default: {
          const size_t from = Below(other.size() + 1);
          const size_t length = Below(other.size() - from + 1);
          patch.resize(at);
          patch.insert(patch.end(), other.begin() + from, other.begin() + from + length);
          break;
        }
      }
    }
    return patch;
  }

  // A header the decoder accepts followed by noise, so that the windows' checks see it.
  std::vector<uint8_t> Noise() {
    std::vector<uint8_t> patch{0xD6, 0xC3, 0xC4, 0x00, 0x00};
    for (size_t n = Below(200); n > 0; --n) patch.push_back(AnyByte());
    return patch;
  }

 private:
  std::mt19937_64 random_;
};

TEST(VcdiffFuzz, RandomAndMutatedPatchesStayInBounds) {
  const std::vector<PatchCase> cases = LoadPatchCases();
  ASSERT_FALSE(cases.empty()) << "no cases in " << PatchCasesFolder() << " (run through make_patch_cases.sh)";
  const uint64_t iterations = FromEnvironment("INSTALLER_FUZZ_ITERATIONS", 10000);
  Mutator mutator(FromEnvironment("INSTALLER_FUZZ_SEED", 27));
  uint64_t decoded = 0;
  for (uint64_t i = 0; i < iterations; ++i) {
    const PatchCase& c = cases[mutator.Below(cases.size())];
    const std::vector<uint8_t> patch =
        i % 8 == 0 ? mutator.Noise() : mutator.Mutate(c.patch, cases[mutator.Below(cases.size())].patch);
    // Now and then a listed size that differs from the case's.
    const uint64_t targetSize = i % 16 == 1 ? mutator.Below(2 * c.target.size() + 2) : c.target.size();
    BoundedSource file(c.source);
    CachedVcdiffSource cached(file, c.source.size());
    MemoryVcdiffInput input(patch.data(), patch.size());
    MemoryVcdiffTarget target;
    VcdiffSource& source = i % 2 == 0 ? static_cast<VcdiffSource&>(file) : cached;
    const VcdiffResult result = DecodeVcdiff(input, source, c.source.size(), target, targetSize);
    if (result == VcdiffResult::Decoded) {
      ++decoded;
      ASSERT_EQ(target.bytes.size(), targetSize) << "input " << i << " of case " << c.name;
    } else {
      ASSERT_LE(target.bytes.size(), targetSize) << "input " << i << " of case " << c.name;
    }
  }
  std::printf("%llu inputs, %llu decoded to a target of the listed size\n", static_cast<unsigned long long>(iterations),
              static_cast<unsigned long long>(decoded));
}

}  // namespace
