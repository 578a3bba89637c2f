/*
 * Computes MD5 by feeding bytes through the shared block buffer into a block function that keeps
 * the four state words, then padding and appending the bit length in Finish. Update passes
 * BlockBuffer::Feed a callback that runs ProcessBlocks on runs of whole 64-byte blocks. Finish
 * reuses Update for its padding, so the last one or two blocks take the same path. DigestOfBuffer
 * is a single Update and Finish, and DigestToRfcHex turns the state words into text.
 */
#include "digest/md5.h"

#include <cstdio>
#include <cstring>

// The 64 steps are written out one by one, as in the RFC's reference code: a loop over tables of
// shifts and message indices costs about a third of the throughput, and file verification reads
// every installed file.
namespace {

// The auxiliary functions in forms that need fewer dependent operations; each equals the RFC's.
// G's two terms never share a set bit, so adding them equals or-ing them, and the additions into
// the step's sum need not wait for each other.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Valid only for shifts from 1 to 31, since a shift of 32 is undefined; every step here shifts by
// 4 to 23.
#define MD5_ROTL(v, s) (((v) << (s)) | ((v) >> (32 - (s))))

// Message words are little-endian whatever the host; compilers turn this into one load on x86.
#define MD5_WORD(p, k)                                                                     \
  (static_cast<uint32_t>((p)[4 * (k)]) | (static_cast<uint32_t>((p)[4 * (k) + 1]) << 8) | \
   (static_cast<uint32_t>((p)[4 * (k) + 2]) << 16) | (static_cast<uint32_t>((p)[4 * (k) + 3]) << 24))

// One step adds the round function, the message word and the step constant into a, rotates, then
// adds b. The caller rotates which variable plays a, so no values are moved between steps.
#define MD5_STEP(f, a, b, c, d, k, t, s)             \
  a += MD5_##f(b, c, d) + MD5_WORD(block, k) + (t); \
  a = MD5_ROTL(a, s);                               \
  a += b

// The state is read into locals once and written back once for the whole run of blocks.
void ProcessBlocks(uint32_t state[4], const unsigned char* block, size_t blockCount) {
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];
  for (; blockCount > 0; --blockCount, block += 64) {
    const uint32_t savedA = a;
    const uint32_t savedB = b;
    const uint32_t savedC = c;
    const uint32_t savedD = d;

    MD5_STEP(F, a, b, c, d,  0, 0xd76aa478,  7);
    MD5_STEP(F, d, a, b, c,  1, 0xe8c7b756, 12);
    MD5_STEP(F, c, d, a, b,  2, 0x242070db, 17);
    MD5_STEP(F, b, c, d, a,  3, 0xc1bdceee, 22);
    MD5_STEP(F, a, b, c, d,  4, 0xf57c0faf,  7);
    MD5_STEP(F, d, a, b, c,  5, 0x4787c62a, 12);
    MD5_STEP(F, c, d, a, b,  6, 0xa8304613, 17);
    MD5_STEP(F, b, c, d, a,  7, 0xfd469501, 22);
    MD5_STEP(F, a, b, c, d,  8, 0x698098d8,  7);
    MD5_STEP(F, d, a, b, c,  9, 0x8b44f7af, 12);
    MD5_STEP(F, c, d, a, b, 10, 0xffff5bb1, 17);
    MD5_STEP(F, b, c, d, a, 11, 0x895cd7be, 22);
    MD5_STEP(F, a, b, c, d, 12, 0x6b901122,  7);
    MD5_STEP(F, d, a, b, c, 13, 0xfd987193, 12);
    MD5_STEP(F, c, d, a, b, 14, 0xa679438e, 17);
    MD5_STEP(F, b, c, d, a, 15, 0x49b40821, 22);

    MD5_STEP(G, a, b, c, d,  1, 0xf61e2562,  5);
    MD5_STEP(G, d, a, b, c,  6, 0xc040b340,  9);
    MD5_STEP(G, c, d, a, b, 11, 0x265e5a51, 14);
    MD5_STEP(G, b, c, d, a,  0, 0xe9b6c7aa, 20);
    MD5_STEP(G, a, b, c, d,  5, 0xd62f105d,  5);
    MD5_STEP(G, d, a, b, c, 10, 0x02441453,  9);
    MD5_STEP(G, c, d, a, b, 15, 0xd8a1e681, 14);
    MD5_STEP(G, b, c, d, a,  4, 0xe7d3fbc8, 20);
    MD5_STEP(G, a, b, c, d,  9, 0x21e1cde6,  5);
    MD5_STEP(G, d, a, b, c, 14, 0xc33707d6,  9);
    MD5_STEP(G, c, d, a, b,  3, 0xf4d50d87, 14);
    MD5_STEP(G, b, c, d, a,  8, 0x455a14ed, 20);
    MD5_STEP(G, a, b, c, d, 13, 0xa9e3e905,  5);
    MD5_STEP(G, d, a, b, c,  2, 0xfcefa3f8,  9);
    MD5_STEP(G, c, d, a, b,  7, 0x676f02d9, 14);
    MD5_STEP(G, b, c, d, a, 12, 0x8d2a4c8a, 20);

    MD5_STEP(H, a, b, c, d,  5, 0xfffa3942,  4);
    MD5_STEP(H, d, a, b, c,  8, 0x8771f681, 11);
    MD5_STEP(H, c, d, a, b, 11, 0x6d9d6122, 16);
    MD5_STEP(H, b, c, d, a, 14, 0xfde5380c, 23);
    MD5_STEP(H, a, b, c, d,  1, 0xa4beea44,  4);
    MD5_STEP(H, d, a, b, c,  4, 0x4bdecfa9, 11);
    MD5_STEP(H, c, d, a, b,  7, 0xf6bb4b60, 16);
    MD5_STEP(H, b, c, d, a, 10, 0xbebfbc70, 23);
    MD5_STEP(H, a, b, c, d, 13, 0x289b7ec6,  4);
    MD5_STEP(H, d, a, b, c,  0, 0xeaa127fa, 11);
    MD5_STEP(H, c, d, a, b,  3, 0xd4ef3085, 16);
    MD5_STEP(H, b, c, d, a,  6, 0x04881d05, 23);
    MD5_STEP(H, a, b, c, d,  9, 0xd9d4d039,  4);
    MD5_STEP(H, d, a, b, c, 12, 0xe6db99e5, 11);
    MD5_STEP(H, c, d, a, b, 15, 0x1fa27cf8, 16);
    MD5_STEP(H, b, c, d, a,  2, 0xc4ac5665, 23);

    MD5_STEP(I, a, b, c, d,  0, 0xf4292244,  6);
    MD5_STEP(I, d, a, b, c,  7, 0x432aff97, 10);
    MD5_STEP(I, c, d, a, b, 14, 0xab9423a7, 15);
    MD5_STEP(I, b, c, d, a,  5, 0xfc93a039, 21);
    MD5_STEP(I, a, b, c, d, 12, 0x655b59c3,  6);
    MD5_STEP(I, d, a, b, c,  3, 0x8f0ccc92, 10);
    MD5_STEP(I, c, d, a, b, 10, 0xffeff47d, 15);
    MD5_STEP(I, b, c, d, a,  1, 0x85845dd1, 21);
    MD5_STEP(I, a, b, c, d,  8, 0x6fa87e4f,  6);
    MD5_STEP(I, d, a, b, c, 15, 0xfe2ce6e0, 10);
    MD5_STEP(I, c, d, a, b,  6, 0xa3014314, 15);
    MD5_STEP(I, b, c, d, a, 13, 0x4e0811a1, 21);
    MD5_STEP(I, a, b, c, d,  4, 0xf7537e82,  6);
    MD5_STEP(I, d, a, b, c, 11, 0xbd3af235, 10);
    MD5_STEP(I, c, d, a, b,  2, 0x2ad7d2bb, 15);
    MD5_STEP(I, b, c, d, a,  9, 0xeb86d391, 21);

    // Each block's result is added to the state it began from, wrapping modulo 2^32 as unsigned
    // arithmetic does.
    a += savedA;
    b += savedB;
    c += savedC;
    d += savedD;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP
#undef MD5_WORD
#undef MD5_ROTL
#undef MD5_I
#undef MD5_H
#undef MD5_G
#undef MD5_F

}  // namespace

// The RFC's initial values of A, B, C and D.
Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Update(const void* data, size_t length) {
  buffer_.Feed(data, length,
               [this](const unsigned char* blocks, size_t count) { ProcessBlocks(state_, blocks, count); });
}

Digest Md5::Finish() {
  // Taken before the padding is fed, since Update adds the padding to the byte count.
  const uint64_t bitCount = buffer_.byteCount() * 8;
  // Holds at most 64 padding bytes and 8 length bytes: a buffer holding exactly 56 bytes needs the
  // whole next block as padding.
  unsigned char tail[72] = {0x80};
  // Pad with 0x80 and zeros to 56 bytes past a block boundary, then the 64-bit bit length.
  const size_t padding = (buffer_.pendingSize() < 56 ? 56 : 120) - buffer_.pendingSize();
  // Worked: 10 pending bytes give padding 46, so 54 more bytes complete the block at 64. 60
  // pending give padding 60, and 68 bytes end one block later at 128. The length is written least
  // significant byte first.
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<unsigned char>(bitCount >> (8 * i));
  Update(tail, padding + 8);
  // The state words as they stand, not yet turned into bytes; see DigestToRfcHex.
  return Digest{state_[0], state_[1], state_[2], state_[3]};
}

Digest DigestOfBuffer(const void* data, uint32_t length) {
  Md5 md5;
  md5.Update(data, length);
  return md5.Finish();
}

std::string DigestToRfcHex(const Digest& digest) {
  std::string text;
  for (uint32_t word : digest) {
    for (int i = 0; i < 4; ++i) {
      char pair[3];
      // Low byte of each word first, so the word 0x01234567 prints as "67452301".
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      text += pair;
    }
  }
  return text;
}
