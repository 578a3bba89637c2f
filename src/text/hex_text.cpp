/*
 * Converts between bytes and two-digit hexadecimal text, reading either case and writing lower
 * case.
 */
#include "text/hex_text.h"

#include <vector>

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool BytesFromHex(const std::string& text, uint8_t* bytes, size_t count) {
  if (text.size() != 2 * count) return false;
  // Parses into a scratch buffer so that a bad digit halfway through leaves the caller's bytes
  // untouched.
  std::vector<uint8_t> parsed(count);
  for (size_t i = 0; i < count; ++i) {
    const int high = HexDigitValue(text[2 * i]);
    const int low = HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // For example, "4F" gives 4 * 16 + 15 = 79.
    parsed[i] = static_cast<uint8_t>(high * 16 + low);
  }
  for (size_t i = 0; i < count; ++i) bytes[i] = parsed[i];
  return true;
}

std::string BytesToHex(const uint8_t* bytes, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    // The high nibble is written first, so byte 79 becomes "4f".
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}
