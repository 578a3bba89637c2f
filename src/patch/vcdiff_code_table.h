// The default instruction code table of VCDIFF: what each of the 256 opcodes of the instructions
// section stands for, one or two instructions each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum VcdiffInstructionType : uint8_t { kVcdNoop = 0, kVcdAdd = 1, kVcdRun = 2, kVcdCopy = 3 };

struct VcdiffInstruction {
  uint8_t type = kVcdNoop;
  uint8_t size = 0;  // 0: the size follows in the instructions section
  uint8_t mode = 0;  // COPY only: how the address is encoded
};

struct VcdiffCode {
  VcdiffInstruction first;
  VcdiffInstruction second;
};

// Built once, on first use; safe to call from any thread.
const std::array<VcdiffCode, 256>& DefaultVcdiffCodeTable();
