/*
 * Decodes a VCDIFF patch window by window. DecodeVcdiff runs one Decoder. It checks the file
 * header, then for each window indicator until the patch ends it reads the window header through
 * PatchReader and loads the three sections into one reused buffer, viewed as Sections. It runs the
 * instructions through the default code table and a fresh AddressCaches into a reused window
 * buffer. Each window is checked against its Adler-32 when one is present and then written to the
 * target. written_ tracks the running total against targetSize, and Fail records the result that
 * Run returns.
 */
#include "patch/vcdiff_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "patch/vcdiff_code_table.h"

namespace {

constexpr uint8_t kMagic[4] = {0xD6, 0xC3, 0xC4, 0x00};
constexpr uint8_t kHeaderSecondary = 0x01;
constexpr uint8_t kHeaderCodeTable = 0x02;
constexpr uint8_t kHeaderApplication = 0x04;
constexpr uint8_t kWindowSource = 0x01;
constexpr uint8_t kWindowTarget = 0x02;
constexpr uint8_t kWindowAdler32 = 0x04;  // the reference encoder's addition to the standard
// Four near slots, plus three groups of 256 same slots, one group for each of the three SAME
// modes.
constexpr size_t kNearSlots = 4;
constexpr size_t kSameSlots = 3 * 256;

// One base-128 integer, most significant group first; false when it runs past its bytes or
// needs more than 64 bits.
template <typename NextByte>
bool ParseInteger(NextByte nextByte, uint64_t& value) {
  // Each byte adds seven bits and a clear high bit ends the number, so 0x81 0x00 gives 128. The
  // check runs before the shift and refuses a value whose top seven bits are already in use, so no
  // bits are lost.
  value = 0;
  for (;;) {
    uint8_t byte = 0;
    if (!nextByte(byte) || value > (UINT64_MAX >> 7)) return false;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
}

// The patch read in order through a small buffer, counting what it consumed. Every read is false
// at the patch's end.
class PatchReader {
 public:
  explicit PatchReader(VcdiffInput& input) : input_(input) {}

  bool Byte(uint8_t& byte) {
    if (next_ == end_ && !Refill()) return false;
    byte = buffer_[next_++];
    // consumed_ counts every byte handed out, so DecodeWindow can measure the window header as the
    // difference between two Consumed calls.
    ++consumed_;
    return true;
  }
  bool Integer(uint64_t& value) {
    return ParseInteger([this](uint8_t& byte) { return Byte(byte); }, value);
  }
  bool Bytes(uint8_t* out, size_t length) {
    while (length > 0) {
      if (next_ == end_ && !Refill()) return false;
      // Copies what the buffer holds and refills until the request is met; when the patch runs
      // short the rest of `out` is left unfilled and the call returns false.
      const size_t taken = std::min(length, end_ - next_);
      std::memcpy(out, buffer_.data() + next_, taken);
      next_ += taken;
      consumed_ += taken;
      out += taken;
      length -= taken;
    }
    return true;
  }
  bool Skip(uint64_t length) {
    while (length > 0) {
      if (next_ == end_ && !Refill()) return false;
      const size_t taken = static_cast<size_t>(std::min<uint64_t>(length, end_ - next_));
      next_ += taken;
      consumed_ += taken;
      length -= taken;
    }
    return true;
  }
  uint64_t Consumed() const { return consumed_; }

 private:
  bool Refill() {
    next_ = 0;
    // The input returns zero only at its end or on failure, and either one ends every read through
    // this reader.
    end_ = input_.Read(buffer_.data(), buffer_.size());
    return end_ > 0;
  }

  VcdiffInput& input_;
  std::array<uint8_t, 4096> buffer_{};
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t consumed_ = 0;
};

// One section of a window's delta encoding, read from its start to its end. Every read is false
// past the section's end.
class Section {
 public:
  Section(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  bool AtEnd() const { return next_ == end_; }
  bool Byte(uint8_t& byte) {
    if (next_ == end_) return false;
    byte = *next_++;
    return true;
  }
  bool Integer(uint64_t& value) {
    return ParseInteger([this](uint8_t& byte) { return Byte(byte); }, value);
  }
  bool Take(uint64_t length, const uint8_t*& taken) {
    // Comparing against the bytes left, and not adding to the pointer, keeps a huge length from
    // the patch from overflowing the pointer.
    if (length > static_cast<uint64_t>(end_ - next_)) return false;
    taken = next_;
    next_ += length;
    return true;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

// Sums the bytes into a, and the running values of a into b, reducing both modulo 65521 only after
// each run. For the bytes 1, 2 this gives a = 4 and b = 6, so the result is 0x00060004.
uint32_t Adler32(const uint8_t* data, size_t length) {
  constexpr uint32_t kBase = 65521;
  constexpr size_t kRun = 5552;  // the longest run whose sums cannot overflow 32 bits
  uint32_t a = 1;
  uint32_t b = 0;
  while (length > 0) {
    const size_t run = std::min(length, kRun);
    for (size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    a %= kBase;
    b %= kBase;
    data += run;
    length -= run;
  }
  return (b << 16) | a;
}

// The near and same caches of COPY addresses, emptied at every window.
class AddressCaches {
 public:
  // The address of a COPY in `mode`, below `here`; Malformed or OutOfBounds otherwise.
  VcdiffResult Decode(uint8_t mode, uint64_t here, Section& addresses, uint64_t& address) {
    uint64_t read = 0;
    // Modes 0 to 5 read an integer: SELF uses it as the address, HERE counts back from here, and
    // NEAR adds it to a recent address. Modes 6 to 8 read one byte that picks a slot within that
    // mode's group of 256.
    if (mode < 2 + kNearSlots) {
      if (!addresses.Integer(read)) return VcdiffResult::Malformed;
      if (mode == 0) {
        address = read;
      } else if (mode == 1) {
        // With here 100 and a read of 30 the address is 70; a read above here is refused before
        // the subtraction.
        if (read > here) return VcdiffResult::OutOfBounds;
        address = here - read;
      } else {
        address = near_[mode - 2] + read;
        // A wrapped sum comes out smaller than read, and this check catches that.
        if (address < read) return VcdiffResult::OutOfBounds;
      }
    } else {
      uint8_t slot = 0;
      if (!addresses.Byte(slot)) return VcdiffResult::Malformed;
      address = same_[(mode - 2 - kNearSlots) * 256 + slot];
    }
    // Every mode must land strictly below here, so a copy starts either in the segment or in
    // window bytes already written.
    if (address >= here) return VcdiffResult::OutOfBounds;
    // Every decoded address, whatever its mode, goes into the near ring in round-robin order and
    // into the same cache at address modulo 768; for example, address 1000 fills slot 232.
    near_[nextNear_] = address;
    nextNear_ = (nextNear_ + 1) % kNearSlots;
    same_[address % kSameSlots] = address;
    return VcdiffResult::Decoded;
  }

 private:
  std::array<uint64_t, kNearSlots> near_{};
  size_t nextNear_ = 0;
  std::array<uint64_t, kSameSlots> same_{};
};

// Where a window's COPY addresses lead: the source segment, then the window itself.
struct Segment {
  uint64_t start = 0;
  uint64_t length = 0;
};

class Decoder {
 public:
  Decoder(VcdiffInput& patch, VcdiffSource& source, uint64_t sourceSize, VcdiffTarget& target, uint64_t targetSize)
      : patch_(patch), source_(source), sourceSize_(sourceSize), target_(target), targetSize_(targetSize) {}

  VcdiffResult Run() {
    // A window indicator byte starts each window. Running out of patch bytes exactly between
    // windows is the only way the loop ends without failing.
    if (!ReadHeader()) return result_;
    uint8_t indicator = 0;
    while (patch_.Byte(indicator)) {
      if (!DecodeWindow(indicator)) return result_;
    }
    // Windows that each decoded correctly but together fall short of targetSize give WrongSize
    // here.
    return written_ == targetSize_ ? VcdiffResult::Decoded : VcdiffResult::WrongSize;
  }

 private:
  // Returns false so that a failing step can record its result and stop in a single return
  // Fail(...).
  bool Fail(VcdiffResult result) {
    result_ = result;
    return false;
  }

  bool ReadHeader() {
    uint8_t magic[4] = {};
    if (!patch_.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
      return Fail(VcdiffResult::NotVcdiff);
    }
    uint8_t indicator = 0;
    if (!patch_.Byte(indicator)) return Fail(VcdiffResult::Malformed);
    // Secondary compression and custom code tables are reported as Unsupported before the stricter
    // check that turns any other unknown bit into Malformed.
    if (indicator & (kHeaderSecondary | kHeaderCodeTable)) return Fail(VcdiffResult::Unsupported);
    if (indicator & ~kHeaderApplication) return Fail(VcdiffResult::Malformed);
    // The reference encoder names the files here; nothing in it matters for decoding.
    uint64_t applicationLength = 0;
    if ((indicator & kHeaderApplication) && !(patch_.Integer(applicationLength) && patch_.Skip(applicationLength))) {
      return Fail(VcdiffResult::Malformed);
    }
    return true;
  }

  bool DecodeWindow(uint8_t indicator) {
    if (indicator & kWindowTarget) return Fail(VcdiffResult::Unsupported);
    if (indicator & ~(kWindowSource | kWindowAdler32)) return Fail(VcdiffResult::Malformed);
    Segment segment;
    // Without a source segment, the segment stays at start 0 and length 0, so every COPY address
    // must lie in the window itself.
    if ((indicator & kWindowSource) && !(patch_.Integer(segment.length) && patch_.Integer(segment.start))) {
      return Fail(VcdiffResult::Malformed);
    }
    // The check is written so nothing overflows: start 10 with length 20 passes for a 30-byte
    // source, while length 21 does not.
    if (segment.start > sourceSize_ || segment.length > sourceSize_ - segment.start) {
      return Fail(VcdiffResult::OutOfBounds);
    }
    uint64_t deltaLength = 0;
    if (!patch_.Integer(deltaLength)) return Fail(VcdiffResult::Malformed);
    if (deltaLength > kMaxVcdiffDelta) return Fail(VcdiffResult::TooLarge);
    // The delta length counts the bytes after itself, so the position is taken here to measure the
    // rest of the window header.
    const uint64_t deltaStart = patch_.Consumed();
    uint64_t windowLength = 0;
    if (!patch_.Integer(windowLength)) return Fail(VcdiffResult::Malformed);
    if (windowLength > kMaxVcdiffWindow) return Fail(VcdiffResult::TooLarge);
    // written_ never exceeds targetSize_ because every earlier window passed this same check, so
    // the subtraction cannot wrap.
    if (windowLength > targetSize_ - written_) return Fail(VcdiffResult::OutOfBounds);
    uint8_t deltaIndicator = 0;
    if (!patch_.Byte(deltaIndicator)) return Fail(VcdiffResult::Malformed);
    if (deltaIndicator != 0) return Fail(VcdiffResult::Unsupported);  // secondarily compressed sections
    uint64_t dataLength = 0;
    uint64_t instructionsLength = 0;
    uint64_t addressesLength = 0;
    if (!(patch_.Integer(dataLength) && patch_.Integer(instructionsLength) && patch_.Integer(addressesLength))) {
      return Fail(VcdiffResult::Malformed);
    }
    uint8_t adler[4] = {};
    if ((indicator & kWindowAdler32) && !patch_.Bytes(adler, sizeof adler)) return Fail(VcdiffResult::Malformed);
    // Each length is bounded on its own first so the sum cannot overflow. For example, a header of
    // 5 bytes with sections of 10, 4 and 3 needs a delta length of exactly 22.
    const uint64_t headerUsed = patch_.Consumed() - deltaStart;
    if (headerUsed > deltaLength || dataLength > deltaLength || instructionsLength > deltaLength ||
        addressesLength > deltaLength ||
        headerUsed + dataLength + instructionsLength + addressesLength != deltaLength) {
      return Fail(VcdiffResult::Malformed);
    }

    // Each part is at most deltaLength, which is within kMaxVcdiffDelta, so the sum fits in
    // size_t.
    const size_t sectionsLength = static_cast<size_t>(dataLength + instructionsLength + addressesLength);
    if (!Allocate(sections_, sectionsLength) || !Allocate(window_, static_cast<size_t>(windowLength))) {
      return Fail(VcdiffResult::OutOfMemory);
    }
    // All three sections are read back to back in one call. The Sections below are views into
    // sections_ and must not outlive its next resize.
    if (!patch_.Bytes(sections_.data(), sectionsLength)) return Fail(VcdiffResult::Malformed);
    Section data(sections_.data(), static_cast<size_t>(dataLength));
    Section instructions(sections_.data() + dataLength, static_cast<size_t>(instructionsLength));
    Section addresses(sections_.data() + dataLength + instructionsLength, static_cast<size_t>(addressesLength));
    if (!RunInstructions(segment, data, instructions, addresses)) return false;
    // Leftover data or address bytes make the window malformed, so every section must be used up
    // exactly.
    if (!data.AtEnd() || !addresses.AtEnd()) return Fail(VcdiffResult::Malformed);
    // The stored checksum is most significant byte first.
    const uint32_t expectedAdler = (uint32_t{adler[0]} << 24) | (uint32_t{adler[1]} << 16) |
                                   (uint32_t{adler[2]} << 8) | uint32_t{adler[3]};
    if ((indicator & kWindowAdler32) && Adler32(window_.data(), window_.size()) != expectedAdler) {
      return Fail(VcdiffResult::ChecksumMismatch);
    }
    // An empty window writes nothing but still counts as decoded.
    if (!window_.empty() && !target_.Write(window_.data(), window_.size())) {
      return Fail(VcdiffResult::TargetUnwritable);
    }
    written_ += window_.size();
    return true;
  }

  // Resizes without throwing; the buffers keep their capacity from window to window.
  static bool Allocate(std::vector<uint8_t>& buffer, size_t size) {
    try {
      buffer.resize(size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  bool RunInstructions(const Segment& segment, Section& data, Section& instructions, Section& addresses) {
    const std::array<VcdiffCode, 256>& table = DefaultVcdiffCodeTable();
    AddressCaches caches;
    size_t filled = 0;
    const size_t windowLength = window_.size();
    while (!instructions.AtEnd()) {
      uint8_t opcode = 0;
      // The result needs no check, because the loop condition guarantees a byte remains.
      instructions.Byte(opcode);
      const VcdiffCode& code = table[opcode];
      // Opcodes that stand for a single instruction leave the second one as NOOP, and it is
      // skipped.
      for (const VcdiffInstruction& instruction : {code.first, code.second}) {
        if (instruction.type == kVcdNoop) continue;
        uint64_t size = instruction.size;
        // A table size of 0 means the size follows in the instructions section; a 0 read from
        // there is accepted and writes nothing.
        if (size == 0 && !instructions.Integer(size)) return Fail(VcdiffResult::Malformed);
        // filled never exceeds windowLength, so this subtraction cannot wrap.
        if (size > windowLength - filled) return Fail(VcdiffResult::OutOfBounds);
        uint8_t* out = window_.data() + filled;
        const size_t length = static_cast<size_t>(size);
        if (instruction.type == kVcdAdd) {
          const uint8_t* added = nullptr;
          if (!data.Take(size, added)) return Fail(VcdiffResult::Malformed);
          if (length > 0) std::memcpy(out, added, length);
        } else if (instruction.type == kVcdRun) {
          uint8_t repeated = 0;
          // RUN takes one byte from the data section and repeats it `length` times.
          if (!data.Byte(repeated)) return Fail(VcdiffResult::Malformed);
          if (length > 0) std::memset(out, repeated, length);
        } else {
          uint64_t address = 0;
          // Here is segment.length + filled, because addresses number the source segment first and
          // the window after it. With a 100-byte segment and 5 bytes filled, address 102 reads
          // window byte 2.
          const VcdiffResult decoded = caches.Decode(instruction.mode, segment.length + filled, addresses, address);
          if (decoded != VcdiffResult::Decoded) return Fail(decoded);
          if (!Copy(address, segment, filled, length)) return Fail(VcdiffResult::SourceUnreadable);
        }
        filled += length;
      }
    }
    // Instructions that stop short of the window length leave it partly unfilled, and that counts
    // as malformed.
    return filled == windowLength || Fail(VcdiffResult::Malformed);
  }

  // A COPY of `length` bytes from `address` (below segment length + `filled`) to position
  // `filled` of the window. It may begin in the segment and run on into the window, and a copy
  // from the window may overlap what it writes: it then repeats the bytes between its address
  // and its destination. False when the source could not be read.
  bool Copy(uint64_t address, const Segment& segment, size_t filled, size_t length) {
    if (length == 0) return true;
    uint8_t* out = window_.data() + filled;
    if (address < segment.length) {
      // The part of the copy inside the segment is read from the source at segment.start +
      // address; what remains continues from window position 0.
      const size_t fromSource = static_cast<size_t>(std::min<uint64_t>(length, segment.length - address));
      if (!source_.ReadAt(segment.start + address, out, fromSource)) return false;
      out += fromSource;
      length -= fromSource;
      address = segment.length;
    }
    const uint8_t* from = window_.data() + static_cast<size_t>(address - segment.length);
    // from lies below out, because the address lies below here, so distance is at least 1.
    const size_t distance = static_cast<size_t>(out - from);
    while (length > 0) {
      // Copying at most `distance` bytes per step keeps each memcpy free of overlap. From window
      // bytes "ab" at distance 2, a 5-byte copy writes ab, ab, a, giving "ababa".
      const size_t run = std::min(length, distance);
      std::memcpy(out, from, run);
      out += run;
      from += run;
      length -= run;
    }
    return true;
  }

  PatchReader patch_;
  VcdiffSource& source_;
  const uint64_t sourceSize_;
  VcdiffTarget& target_;
  const uint64_t targetSize_;
  // written_ counts the bytes already handed to the target; result_ holds what Fail recorded, and
  // Run returns it on failure.
  uint64_t written_ = 0;
  VcdiffResult result_ = VcdiffResult::Decoded;
  std::vector<uint8_t> sections_;
  std::vector<uint8_t> window_;
};

}  // namespace

const char* VcdiffResultName(VcdiffResult result) {
  switch (result) {
    case VcdiffResult::Decoded: return "decoded";
    case VcdiffResult::NotVcdiff: return "not a VCDIFF patch";
    case VcdiffResult::Unsupported: return "unsupported VCDIFF feature";
    case VcdiffResult::Malformed: return "malformed";
    case VcdiffResult::OutOfBounds: return "out of bounds";
    case VcdiffResult::TooLarge: return "window too large";
    case VcdiffResult::WrongSize: return "wrong target size";
    case VcdiffResult::ChecksumMismatch: return "window checksum mismatch";
    case VcdiffResult::SourceUnreadable: return "source unreadable";
    case VcdiffResult::TargetUnwritable: return "target unwritable";
    case VcdiffResult::OutOfMemory: return "out of memory";
  }
  // Reached only for a value outside the enumerators listed above.
  return "unknown";
}

VcdiffResult DecodeVcdiff(VcdiffInput& patch, VcdiffSource& source, uint64_t sourceSize, VcdiffTarget& target,
                          uint64_t targetSize) {
  // A Decoder is used once, so each call builds a fresh one with empty caches and buffers.
  return Decoder(patch, source, sourceSize, target, targetSize).Run();
}
