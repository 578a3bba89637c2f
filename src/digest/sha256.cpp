/*
 * Computes SHA-256 with one of two block functions chosen per object. One is portable; the other,
 * built only for x86, uses the processor's SHA extensions and is chosen only when they are
 * reported. Each object keeps its choice in a function pointer, and Update hands whole 64-byte
 * blocks from the shared block buffer to it. Finish pads, appends the big-endian bit length and
 * writes the eight state words out most significant byte first. The processor check runs once per
 * process and is cached, and hex conversion is delegated to the text helpers.
 */
#include "digest/sha256.h"

#include <cstring>

#include "text/hex_text.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
// Set on 32- and 64-bit x86 builds, where cpuid.h and the intrinsics are included; elsewhere only
// the portable block function is compiled.
#define SHA256_HAVE_X86 1
#else
#define SHA256_HAVE_X86 0
#endif

namespace {

const uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// 16-byte alignment is required: the accelerated path reads four constants at a time with an
// aligned load.
alignas(16) const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t RotateRight(uint32_t v, int s) { return (v >> s) | (v << (32 - s)); }

inline uint32_t BigEndianWord(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The message schedule is kept as a rolling window of 16 words; eight rounds are written out per
// loop pass so that the working variables rotate by renaming instead of by moves.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                        \
  do {                                                                                                \
    const uint32_t t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) +           \
                        (g ^ (e & (f ^ g))) + kRoundConstants[round + (i)] + w[(round + (i)) & 15];           \
    const uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) +               \
                        ((a & b) | (c & (a | b)));                                                    \
    d += t1;                                                                                          \
    h = t1 + t2;                                                                                      \
  } while (0)

// Turns the slot of W[i-16] into W[i] in place. With slots taken mod 16, slot i+1 holds W[i-15],
// slot i+9 holds W[i-7] and slot i+14 holds W[i-2].
#define SHA256_EXPAND(i)                                                                              \
  do {                                                                                                \
    const uint32_t w15 = w[((i) + 1) & 15];                                                           \
    const uint32_t w2 = w[((i) + 14) & 15];                                                           \
    w[(i) & 15] += (RotateRight(w2, 17) ^ RotateRight(w2, 19) ^ (w2 >> 10)) + w[((i) + 9) & 15] +     \
                   (RotateRight(w15, 7) ^ RotateRight(w15, 18) ^ (w15 >> 3));                         \
  } while (0)

void CompressPortable(uint32_t state[8], const unsigned char* block, size_t count) {
  for (; count > 0; --count, block += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = BigEndianWord(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Rounds 16 and up first expand their eight schedule words; the slots they overwrite hold the
    // oldest words, which no later round reads.
    for (int round = 0; round < 64; round += 8) {
      if (round >= 16) {
        for (int i = 0; i < 8; ++i) SHA256_EXPAND(round + i);
      }
      // Each round adds t1 into d and leaves the new first word in h, and the next call names h as
      // a, so after eight rounds every variable is back in its own role. The choice and majority
      // terms are written in forms with fewer operations.
      SHA256_ROUND(a, b, c, d, e, f, g, h, 0);
      SHA256_ROUND(h, a, b, c, d, e, f, g, 1);
      SHA256_ROUND(g, h, a, b, c, d, e, f, 2);
      SHA256_ROUND(f, g, h, a, b, c, d, e, 3);
      SHA256_ROUND(e, f, g, h, a, b, c, d, 4);
      SHA256_ROUND(d, e, f, g, h, a, b, c, 5);
      SHA256_ROUND(c, d, e, f, g, h, a, b, 6);
      SHA256_ROUND(b, c, d, e, f, g, h, a, 7);
    }
    // Each block's result is added to the state it began from.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef SHA256_ROUND
#undef SHA256_EXPAND

#if SHA256_HAVE_X86

bool DetectShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid fails when the processor lacks the leaf, and __get_cpuid_count likewise for leaf
  // 7. Either failure reports no SHA extensions.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = (ebx & (1u << 29)) != 0;
  // All three are required because the accelerated function also uses byte shuffles, alignments
  // and blends from those instruction sets.
  return ssse3 && sse41 && sha;
}

// The SHA extensions keep the state as two registers, ABEF and CDGH (most significant lane
// first), and run two rounds per sha256rnds2. The schedule's next four words come from
// sha256msg1 (the sigma0 part plus W[t-16]), the W[t-7] words taken across two registers, and
// sha256msg2 (the sigma1 part, which depends on words of the same group).
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaExtensions(uint32_t state[8],
                                                                        const unsigned char* block,
                                                                        size_t count) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // Reorders the state array's words into the ABEF and CDGH registers that the SHA instructions
  // use; the end of the function undoes this before storing.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  // Both registers stay in the instructions' order across all blocks; only after the last block is
  // the state written back.
  for (; count > 0; --count, block += 64) {
    const __m128i savedAbef = abef;
    const __m128i savedCdgh = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byteSwap);
    }
#pragma GCC unroll 16
    // Each group runs four rounds with four schedule words. Groups 0 to 3 use the words loaded
    // from the block; later ones compute theirs in place over the register they replace.
    for (int group = 0; group < 16; ++group) {
      if (group >= 4) {
        // w[group & 3] holds W[t-16..t-13]; the next three registers hold the words after them.
        __m128i& oldest = w[group & 3];
        const __m128i next = w[(group + 1) & 3];
        const __m128i third = w[(group + 2) & 3];
        const __m128i newest = w[(group + 3) & 3];
        // Example: for group 4, third holds W[8..11] and newest W[12..15], so the alignr yields
        // W[9..12], the W[t-7] terms of W[16..19].
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(oldest, next), _mm_alignr_epi8(newest, third, 4));
        oldest = _mm_sha256msg2_epu32(partial, newest);
      }
      __m128i message = _mm_add_epi32(
          w[group & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      // sha256rnds2 returns the updated ABEF from the CDGH and ABEF it is given, so the two
      // variables swap roles. After this call cdgh holds ABEF, and the old ABEF is the new CDGH
      // because two rounds move A and B into C and D. The second call swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      // Moves the upper two words of message into the low half, which is the part the second
      // sha256rnds2 reads.
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    // Each block's result is added to the state it began from.
    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
  }

  // Reverses the entry reordering, so state[] is left in the order the portable path uses.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#endif

}  // namespace

bool Sha256ShaExtensionsAvailable() {
#if SHA256_HAVE_X86
  // Cached, so cpuid is queried once per process.
  static const bool available = DetectShaExtensions();
  return available;
#else
  return false;
#endif
}

// Picks the accelerated path whenever the processor supports it.
Sha256::Sha256() : Sha256(Sha256ShaExtensionsAvailable() ? Sha256Path::ShaExtensions : Sha256Path::Portable) {}

Sha256::Sha256(Sha256Path path) : compress_(CompressPortable) {
#if SHA256_HAVE_X86
  // An explicit request for the extensions falls back to the portable path on a processor without
  // them, so path() reports what actually runs.
  if (path == Sha256Path::ShaExtensions && Sha256ShaExtensionsAvailable()) compress_ = CompressShaExtensions;
#else
  (void)path;
#endif
  std::memcpy(state_, kInitialState, sizeof state_);
}

Sha256Path Sha256::path() const {
  // Tells the paths apart by comparing the stored function pointer.
  return compress_ == CompressPortable ? Sha256Path::Portable : Sha256Path::ShaExtensions;
}

void Sha256::Update(const void* data, size_t length) {
  buffer_.Feed(data, length, [this](const unsigned char* blocks, size_t count) { compress_(state_, blocks, count); });
}

Sha256Digest Sha256::Finish() {
  // Taken before the padding is fed, since Update adds the padding to the byte count.
  const uint64_t bitCount = buffer_.byteCount() * 8;
  unsigned char tail[72] = {0x80};
  // Pad with 0x80 and zeros to 56 bytes past a block boundary, then the 64-bit bit length,
  // most significant byte first.
  const size_t padding = (buffer_.pendingSize() < 56 ? 56 : 120) - buffer_.pendingSize();
  // Worked: 55 pending bytes give padding 1, so the 0x80 byte and the 8 length bytes fill the
  // block to 64. Unlike MD5, the length goes most significant byte first.
  for (int i = 0; i < 8; ++i) tail[padding + 7 - i] = static_cast<unsigned char>(bitCount >> (8 * i));
  Update(tail, padding + 8);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    // Each state word is written big-endian, so word 0 fills digest bytes 0 to 3.
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string Sha256ToHex(const Sha256Digest& digest) { return BytesToHex(digest.data(), digest.size()); }

// Returns BytesFromHex's result for the 32 bytes of the digest.
bool Sha256FromHex(const std::string& text, Sha256Digest& digest) {
  return BytesFromHex(text, digest.data(), digest.size());
}
