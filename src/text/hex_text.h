// Hexadecimal digits in digests and keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The value of one hex digit (either case), or -1.
int HexDigitValue(char c);

// Reads exactly 2 * count hex digits (either case) into count bytes; false for any other text,
// with `bytes` then unchanged.
bool BytesFromHex(const std::string& text, uint8_t* bytes, size_t count);

// Lower-case hex of count bytes.
std::string BytesToHex(const uint8_t* bytes, size_t count);
