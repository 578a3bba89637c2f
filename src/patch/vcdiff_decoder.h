// A decoder of VCDIFF patches (the generic differencing format of RFC 3284) without secondary
// compression and with the default code table, the form the reference encoder writes with
// `xdelta3 -e -S none`. It turns a source file and a patch into the target file, one window at a
// time: the patch is read in order, the source by offset, and the target is written window after
// window, so neither file is held whole.
//
// Patches come from the network and are not signed, so every number in them is checked: the
// source segment against the source's size, every copy address against what precedes it, every
// instruction's size against the window, each window against the target's expected size, and the
// sections must be used exactly. Memory is bounded by one window of at most kMaxVcdiffWindow
// bytes and its delta encoding of at most kMaxVcdiffDelta bytes, whatever the patch says. A
// result other than Decoded leaves the target's content undefined; the caller discards it.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest target window accepted: the reference encoder's own hard limit (its default is
// half of it).
constexpr uint32_t kMaxVcdiffWindow = 16u << 20;
// The largest delta encoding of one window accepted. An encoding longer than twice its window is
// worse than the bytes themselves and never comes from an encoder.
constexpr uint32_t kMaxVcdiffDelta = 2 * kMaxVcdiffWindow + 4096;

// The patch, read from its first byte to its last.
class VcdiffInput {
 public:
  virtual ~VcdiffInput() = default;
  // Places up to `length` next bytes of the patch in `out` and returns how many it placed: fewer
  // than asked only at the end of the patch or when reading failed.
  virtual size_t Read(uint8_t* out, size_t length) = 0;
};

// The source file, read by offset. The decoder never asks for a byte at or past the source size
// it was given.
class VcdiffSource {
 public:
  virtual ~VcdiffSource() = default;
  // Reads exactly `length` bytes from `offset`; false when they could not all be read.
  virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t length) = 0;
};

// The target file, written in order.
class VcdiffTarget {
 public:
  virtual ~VcdiffTarget() = default;
  // Takes the next `length` bytes of the target; false when it could not.
  virtual bool Write(const uint8_t* data, size_t length) = 0;
};

enum class VcdiffResult {
  Decoded,           // the target was written whole, with exactly targetSize bytes
  NotVcdiff,         // no VCDIFF header
  Unsupported,       // secondary compression, a custom code table, or target-segment windows
  Malformed,         // a number, indicator or section length that does not add up
  OutOfBounds,       // a segment, address or size outside the source, the window or the target
  TooLarge,          // a window or delta encoding beyond the fixed bounds
  WrongSize,         // the windows together do not make targetSize bytes
  ChecksumMismatch,  // a window's Adler-32 does not match the bytes it decoded to
  SourceUnreadable,  // the source could not be read
  TargetUnwritable,  // the target did not take the bytes
  OutOfMemory,       // a window's buffers could not be allocated
};

// A short English name for logs ("decoded", "malformed", ...).
const char* VcdiffResultName(VcdiffResult result);

// Decodes `patch` against `source` (of `sourceSize` bytes) into `target`, which must come to
// exactly `targetSize` bytes. Blocks until done; throws nothing.
VcdiffResult DecodeVcdiff(VcdiffInput& patch, VcdiffSource& source, uint64_t sourceSize, VcdiffTarget& target,
                          uint64_t targetSize);
