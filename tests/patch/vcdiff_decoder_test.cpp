/*
 * Tests DecodeVcdiff on the reference encoder's patches and on hand-built ones. Each reference
 * case is decoded from memory, then again through a one-byte-per-read input and a block cache over
 * a counting source, then with target sizes one off. Hand-made patches come from Integer, Encode
 * and Patch, with With changing one field of the decodable kGood window, to reach results no
 * encoder writes. Failing source and target classes check that I/O errors get their own results,
 * and the default code table is spot-checked opcode by opcode.
 */
#include "patch/vcdiff_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "patch/cached_source.h"
#include "patch/vcdiff_code_table.h"
#include "patch/vcdiff_memory.h"
#include "patch_cases.h"

namespace {

// Hands the patch over one byte per read, so every field crosses a refill.
class TricklingInput : public VcdiffInput {
 public:
  explicit TricklingInput(const std::vector<uint8_t>& bytes) : memory_(bytes.data(), bytes.size()) {}
  // A zero-length request stays zero and any other is cut to one byte, so the decoder has to keep
  // reading until it has what it asked for.
  size_t Read(uint8_t* out, size_t length) override { return memory_.Read(out, length > 0 ? 1 : 0); }

 private:
  MemoryVcdiffInput memory_;
};

// Counts the reads that reach the file behind the cache.
class CountingSource : public MemoryVcdiffSource {
 public:
  using MemoryVcdiffSource::MemoryVcdiffSource;
  // Counts calls rather than bytes, so the bound in the test limits how often the cache goes back
  // to the file.
  bool ReadAt(uint64_t offset, uint8_t* out, size_t length) override {
    ++reads;
    return MemoryVcdiffSource::ReadAt(offset, out, length);
  }
  int reads = 0;
};

// Gives the decoder the source's full length and copies out whatever was written, also after a
// failure.
VcdiffResult Decode(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source, uint64_t targetSize,
                    std::vector<uint8_t>& target) {
  MemoryVcdiffInput input(patch.data(), patch.size());
  MemoryVcdiffSource file(source.data(), source.size());
  MemoryVcdiffTarget out;
  const VcdiffResult result = DecodeVcdiff(input, file, source.size(), out, targetSize);
  target = out.bytes;
  return result;
}

std::vector<PatchCase> Cases() {
  std::vector<PatchCase> cases = LoadPatchCases();
  // Fewer than 11 cases means the folder was not generated; the loop still runs over whatever was
  // found.
  EXPECT_GE(cases.size(), 11u) << "no cases in " << PatchCasesFolder() << " (run through make_patch_cases.sh)";
  return cases;
}

TEST(VcdiffDecoder, DecodesTheReferenceEncodersPatches) {
  for (const PatchCase& c : Cases()) {
    std::vector<uint8_t> target;
    EXPECT_EQ(Decode(c.patch, c.source, c.target.size(), target), VcdiffResult::Decoded) << c.name;
    EXPECT_TRUE(target == c.target) << c.name << ": " << target.size() << " bytes decoded, " << c.target.size()
                                    << " expected";

    // The same through a patch read byte by byte and a source read through the cache.
    TricklingInput trickling(c.patch);
    CountingSource file(c.source.data(), c.source.size());
    CachedVcdiffSource cached(file, c.source.size());
    MemoryVcdiffTarget out;
    EXPECT_EQ(DecodeVcdiff(trickling, cached, c.source.size(), out, c.target.size()), VcdiffResult::Decoded) << c.name;
    EXPECT_TRUE(out.bytes == c.target) << c.name;
    // size / kBlockSize + 1 counts the blocks, a partial last one included, so the bound allows
    // about one fetch per block.
    EXPECT_LE(file.reads, static_cast<int>(c.source.size() / CachedVcdiffSource::kBlockSize + 1)) << c.name;

    // The size the release lists is the only size the decoder accepts.
    EXPECT_EQ(Decode(c.patch, c.source, c.target.size() + 1, target), VcdiffResult::WrongSize) << c.name;
    if (!c.target.empty()) {
      // A size one short makes the last window cross the listed size, which the decoder reports as
      // out of bounds rather than as a wrong size. An empty target has no shorter size to try.
      EXPECT_EQ(Decode(c.patch, c.source, c.target.size() - 1, target), VcdiffResult::OutOfBounds) << c.name;
    }
  }
}

// A few opcodes of the default table, as the reference encoder's patches use them.
TEST(VcdiffDecoder, DefaultCodeTable) {
  // Each code pairs two instructions of type, size and mode. Per the standard, size 0 means the
  // size follows in the instruction stream, and an empty second instruction means there is none.
  const auto& table = DefaultVcdiffCodeTable();
  struct Row {
    int opcode;
    VcdiffCode code;
  };
  const Row rows[] = {
      {0, {{kVcdRun, 0, 0}, {}}},
      {1, {{kVcdAdd, 0, 0}, {}}},
      {18, {{kVcdAdd, 17, 0}, {}}},
      {19, {{kVcdCopy, 0, 0}, {}}},
      {35, {{kVcdCopy, 0, 1}, {}}},
      {162, {{kVcdCopy, 18, 8}, {}}},
      {163, {{kVcdAdd, 1, 0}, {kVcdCopy, 4, 0}}},
      {174, {{kVcdAdd, 4, 0}, {kVcdCopy, 6, 0}}},
      {175, {{kVcdAdd, 1, 0}, {kVcdCopy, 4, 1}}},
      {234, {{kVcdAdd, 4, 0}, {kVcdCopy, 6, 5}}},
      {235, {{kVcdAdd, 1, 0}, {kVcdCopy, 4, 6}}},
      {246, {{kVcdAdd, 4, 0}, {kVcdCopy, 4, 8}}},
      {247, {{kVcdCopy, 4, 0}, {kVcdAdd, 1, 0}}},
      {255, {{kVcdCopy, 4, 8}, {kVcdAdd, 1, 0}}},
  };
  for (const Row& row : rows) {
    const VcdiffCode& code = table[row.opcode];
    // Both instructions of a code are compared field by field, so a mismatch names its opcode.
    for (const auto& [got, want] : {std::pair{code.first, row.code.first}, std::pair{code.second, row.code.second}}) {
      EXPECT_EQ(got.type, want.type) << "opcode " << row.opcode;
      EXPECT_EQ(got.size, want.size) << "opcode " << row.opcode;
      EXPECT_EQ(got.mode, want.mode) << "opcode " << row.opcode;
    }
  }
}

// Patches made by hand, for what no encoder writes.
std::vector<uint8_t> Integer(uint64_t value) {
  // Builds the standard's variable-length integer: 7 bits per byte, most significant first, with
  // the high bit set on all but the last byte. 300 = 2*128 + 44 gives 0x82 0x2C.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return bytes;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// One window's fields. deltaLengthError is added to the real length of the delta encoding so that
// a wrong length can be written on purpose.
struct Window {
  // Bit 0x01 says the window copies from a source segment, so its length and start are written.
  uint8_t indicator = 0x01;
  uint64_t segmentLength = 0;
  uint64_t segmentStart = 0;
  uint64_t targetLength = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> instructions;
  std::vector<uint8_t> addresses;
  std::vector<uint8_t> adler;  // the 4 bytes, when the indicator asks for them
  int64_t deltaLengthError = 0;
};

Window MakeWindow(uint8_t indicator, uint64_t segmentLength, uint64_t segmentStart, uint64_t targetLength,
                  std::vector<uint8_t> data, std::vector<uint8_t> instructions, std::vector<uint8_t> addresses) {
  Window w;
  w.indicator = indicator;
  w.segmentLength = segmentLength;
  w.segmentStart = segmentStart;
  w.targetLength = targetLength;
  w.data = std::move(data);
  w.instructions = std::move(instructions);
  w.addresses = std::move(addresses);
  return w;
}

std::vector<uint8_t> Encode(const Window& w) {
  std::vector<uint8_t> bytes{w.indicator};
  if (w.indicator & 0x01) {
    Append(bytes, Integer(w.segmentLength));
    Append(bytes, Integer(w.segmentStart));
  }
  // The delta encoding holds the target length, a zero delta indicator meaning no compressed
  // sections, the three section lengths, the checksum when present, and then the sections.
  std::vector<uint8_t> delta = Integer(w.targetLength);
  delta.push_back(0);
  Append(delta, Integer(w.data.size()));
  Append(delta, Integer(w.instructions.size()));
  Append(delta, Integer(w.addresses.size()));
  Append(delta, w.adler);
  Append(delta, w.data);
  Append(delta, w.instructions);
  Append(delta, w.addresses);
  // The length covers the delta encoding only. For kGood that is five one-byte fields plus 4 + 3 +
  // 1 section bytes, 13 in all.
  Append(bytes, Integer(delta.size() + w.deltaLengthError));
  Append(bytes, delta);
  return bytes;
}

std::vector<uint8_t> Patch(const std::vector<Window>& windows, uint8_t headerIndicator = 0) {
  // The file header and version come first, then the header indicator. The cases use 0x01 for
  // secondary compression, 0x02 for a custom code table and 0x04 for an application header.
  std::vector<uint8_t> bytes{0xD6, 0xC3, 0xC4, 0x00, headerIndicator};
  for (const Window& w : windows) Append(bytes, Encode(w));
  return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::vector<uint8_t> kSource = Bytes("0123456789");
// Copies the whole segment (COPY mode SELF, size from the stream), then adds "abcd".
const Window kGood = MakeWindow(0x01, 10, 0, 14, Bytes("abcd"), {19, 10, 5}, {0});

// Copies kGood and applies one change, so each bad case differs from a decodable window in a
// single place.
Window With(const std::function<void(Window&)>& change) {
  Window w = kGood;
  change(w);
  return w;
}

// Each case decodes against the source 0123456789. In kGood the segment holds addresses 0 to 9 and
// the target starts at 10. So address 10 names the byte being written, and a HERE offset of 11
// from position 10 gives -1.
TEST(VcdiffDecoder, HandMadePatches) {
  struct Case {
    const char* what;
    std::vector<uint8_t> patch;
    uint64_t targetSize;
    VcdiffResult result;
    const char* target;  // when decoded
  };
  std::vector<uint8_t> truncated = Patch({kGood});
  // Dropping the last byte removes the window's only address.
  truncated.pop_back();
  std::vector<uint8_t> overlong = Patch({});
  // After window indicator 0x01 come eleven 7-bit groups, 77 bits for the segment length, which is
  // more than 64.
  Append(overlong, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  // Opcode 22 is COPY mode SELF of size 6. From address 2 of the segment 6789 it reads 8 and 9,
  // then addresses 4 and 5, which are the target's own first bytes, and so repeats them into
  // 898989. Opcode 0 is a RUN whose size 5 follows it, repeating the single data byte.
  const Case cases[] = {
      {"a copy and an add", Patch({kGood}), 14, VcdiffResult::Decoded, "0123456789abcd"},
      {"an application header is skipped", [] {
         std::vector<uint8_t> p{0xD6, 0xC3, 0xC4, 0x00, 0x04, 0x03, 'a', 'b', 'c'};
         Append(p, Encode(kGood));
         return p;
       }(), 14, VcdiffResult::Decoded, "0123456789abcd"},
      {"a copy from the segment runs on into the window and repeats it",
       Patch({MakeWindow(0x01, 4, 6, 6, {}, {22}, {2})}), 6, VcdiffResult::Decoded, "898989"},
      {"a run", Patch({MakeWindow(0x00, 0, 0, 5, Bytes("z"), {0, 5}, {})}), 5, VcdiffResult::Decoded, "zzzzz"},
      {"two windows", Patch({kGood, kGood}), 28, VcdiffResult::Decoded, "0123456789abcd0123456789abcd"},
      {"the Adler-32 of the window", Patch({With([](Window& w) { w.indicator = 0x05; w.adler = {0x17, 0x0B, 0x03, 0x98}; })}),
       14, VcdiffResult::Decoded, "0123456789abcd"},
      {"no header", Bytes("PK\3\4 not a patch"), 14, VcdiffResult::NotVcdiff, nullptr},
      {"an empty file", {}, 0, VcdiffResult::NotVcdiff, nullptr},
      {"secondary compression", Patch({kGood}, 0x01), 14, VcdiffResult::Unsupported, nullptr},
      {"a custom code table", Patch({kGood}, 0x02), 14, VcdiffResult::Unsupported, nullptr},
      {"an unknown header bit", Patch({kGood}, 0x08), 14, VcdiffResult::Malformed, nullptr},
      {"a target segment", Patch({With([](Window& w) { w.indicator = 0x02; })}), 14, VcdiffResult::Unsupported, nullptr},
      {"an unknown window bit", Patch({With([](Window& w) { w.indicator = 0x09; })}), 14, VcdiffResult::Malformed, nullptr},
      {"a segment past the source's end", Patch({With([](Window& w) { w.segmentStart = 1; })}), 14,
       VcdiffResult::OutOfBounds, nullptr},
      {"a segment whose end overflows", Patch({With([](Window& w) { w.segmentStart = 5; w.segmentLength = ~0ull - 2; })}),
       14, VcdiffResult::OutOfBounds, nullptr},
      {"a window beyond the listed size", Patch({kGood}), 13, VcdiffResult::OutOfBounds, nullptr},
      {"a window beyond the fixed bound", Patch({With([](Window& w) { w.targetLength = kMaxVcdiffWindow + 1ull; })}),
       1ull << 40, VcdiffResult::TooLarge, nullptr},
      {"a delta encoding beyond the fixed bound",
       Patch({With([](Window& w) { w.deltaLengthError = kMaxVcdiffDelta; })}), 14, VcdiffResult::TooLarge, nullptr},
      {"a delta length one too long", Patch({With([](Window& w) { w.deltaLengthError = 1; })}), 14,
       VcdiffResult::Malformed, nullptr},
      {"a delta length one too short", Patch({With([](Window& w) { w.deltaLengthError = -1; })}), 14,
       VcdiffResult::Malformed, nullptr},
      {"a copy from the address being written", Patch({With([](Window& w) { w.addresses = {10}; })}), 14,
       VcdiffResult::OutOfBounds, nullptr},
      {"a HERE address before the start", Patch({With([](Window& w) { w.instructions = {35, 10, 5}; w.addresses = {11}; })}),
       14, VcdiffResult::OutOfBounds, nullptr},
      {"a NEAR address that overflows", Patch({With([](Window& w) {
         w.instructions = {19, 1, 51, 9, 5};  // COPY 1 from 1, then COPY 9 from near[0] + 2^64 - 1
         // The first COPY, opcode 19 with size 1 at address 1, leaves 1 in the near cache. Opcode
         // 51, mode 2 with size 9, then adds its offset to that 1.
         w.addresses = {1};
         Append(w.addresses, Integer(~0ull));
       })}), 14, VcdiffResult::OutOfBounds, nullptr},
      {"an instruction larger than the window", Patch({With([](Window& w) { w.instructions = {19, 11, 5}; })}), 14,
       VcdiffResult::OutOfBounds, nullptr},
      {"an add past the data section", Patch({With([](Window& w) { w.data = Bytes("abc"); w.targetLength = 14; })}), 14,
       VcdiffResult::Malformed, nullptr},
      {"data left over", Patch({With([](Window& w) { w.data = Bytes("abcde"); })}), 14, VcdiffResult::Malformed, nullptr},
      {"an address left over", Patch({With([](Window& w) { w.addresses = {0, 0}; })}), 14, VcdiffResult::Malformed, nullptr},
      {"instructions that fill less than the window", Patch({With([](Window& w) { w.targetLength = 15; })}), 15,
       VcdiffResult::Malformed, nullptr},
      {"a size missing from the instructions", Patch({With([](Window& w) { w.instructions = {5, 19}; })}), 14,
       VcdiffResult::Malformed, nullptr},
      {"a wrong Adler-32", Patch({With([](Window& w) { w.indicator = 0x05; w.adler = {0x17, 0x0B, 0x03, 0x99}; })}), 14,
       VcdiffResult::ChecksumMismatch, nullptr},
      {"a cut patch", truncated, 14, VcdiffResult::Malformed, nullptr},
      {"windows short of the listed size", Patch({kGood}), 15, VcdiffResult::WrongSize, nullptr},
      {"an integer of more than 64 bits", overlong, 14, VcdiffResult::Malformed, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> target;
    // The decode runs again only inside the failure message, to print the result's name.
    EXPECT_EQ(Decode(c.patch, kSource, c.targetSize, target), c.result)
        << c.what << ": " << VcdiffResultName(Decode(c.patch, kSource, c.targetSize, target));
    // Only decoded cases name a target; a failing decode may leave partial output, which is not
    // checked.
    if (c.target) {
      EXPECT_EQ(std::string(target.begin(), target.end()), c.target) << c.what;
    }
  }
}

TEST(VcdiffDecoder, ReportsTheSourceAndTheTargetFailing) {
  // Every source read fails, and kGood's first instruction copies from the segment.
  class FailingSource : public VcdiffSource {
    bool ReadAt(uint64_t, uint8_t*, size_t) override { return false; }
  } failingSource;
  class FailingTarget : public VcdiffTarget {
    bool Write(const uint8_t*, size_t) override { return false; }
  } failingTarget;
  const std::vector<uint8_t> patch = Patch({kGood});
  MemoryVcdiffInput input(patch.data(), patch.size());
  MemoryVcdiffTarget target;
  EXPECT_EQ(DecodeVcdiff(input, failingSource, kSource.size(), target, 14), VcdiffResult::SourceUnreadable);
  // A fresh input is needed because the first decode consumed the patch.
  MemoryVcdiffInput again(patch.data(), patch.size());
  MemoryVcdiffSource source(kSource.data(), kSource.size());
  EXPECT_EQ(DecodeVcdiff(again, source, kSource.size(), failingTarget, 14), VcdiffResult::TargetUnwritable);
}

}  // namespace
