/*
 * Fills the 256 entries of the default VCDIFF code table once, in opcode order, and hands out a
 * reference to that single static copy.
 */
#include "patch/vcdiff_code_table.h"

namespace {

constexpr uint8_t kModes = 9;  // SELF, HERE, four NEAR, three SAME

// Opcode layout: 0 is RUN and 1 is ADD, both with sizes from the stream; 2 to 18 are ADD of 1 to
// 17 bytes; 19 to 162 are COPY per mode, a size-0 entry and then sizes 4 to 18; 163 to 246 pair an
// ADD with a COPY; 247 to 255 are COPY 4 plus ADD 1. That is 19 + 144 + 84 + 9 = 256 entries.
std::array<VcdiffCode, 256> BuildDefaultTable() {
  std::array<VcdiffCode, 256> table{};
  size_t opcode = 0;
  table[opcode++].first = {kVcdRun, 0, 0};
  table[opcode++].first = {kVcdAdd, 0, 0};
  for (uint8_t size = 1; size <= 17; ++size) table[opcode++].first = {kVcdAdd, size, 0};
  for (uint8_t mode = 0; mode < kModes; ++mode) {
    table[opcode++].first = {kVcdCopy, 0, mode};
    for (uint8_t size = 4; size <= 18; ++size) table[opcode++].first = {kVcdCopy, size, mode};
  }
  // The paired opcodes: an ADD of 1 to 4 bytes followed by a short COPY.
  for (uint8_t mode = 0; mode < 6; ++mode) {
    for (uint8_t add = 1; add <= 4; ++add) {
      for (uint8_t copy = 4; copy <= 6; ++copy) table[opcode++] = {{kVcdAdd, add, 0}, {kVcdCopy, copy, mode}};
    }
  }
  for (uint8_t mode = 6; mode < kModes; ++mode) {
    for (uint8_t add = 1; add <= 4; ++add) table[opcode++] = {{kVcdAdd, add, 0}, {kVcdCopy, 4, mode}};
  }
  for (uint8_t mode = 0; mode < kModes; ++mode) table[opcode++] = {{kVcdCopy, 4, mode}, {kVcdAdd, 1, 0}};
  return table;
}

}  // namespace

const std::array<VcdiffCode, 256>& DefaultVcdiffCodeTable() {
  // A function-local static is initialised once, even when the first calls come at the same time.
  static const std::array<VcdiffCode, 256> table = BuildDefaultTable();
  return table;
}
