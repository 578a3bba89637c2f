#include "digest/sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct VectorCase {
  std::string input;
  const char* hex;
};

// FIPS 180-4's examples and the long messages of NIST's test vectors.
const VectorCase kStandardVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

std::vector<Sha256Path> AvailablePaths() {
  std::vector<Sha256Path> paths = {Sha256Path::Portable};
  if (Sha256ShaExtensionsAvailable()) paths.push_back(Sha256Path::ShaExtensions);
  return paths;
}

const char* NameOf(Sha256Path path) { return path == Sha256Path::Portable ? "portable" : "SHA extensions"; }

Sha256Digest DigestOf(Sha256Path path, const void* data, size_t size) {
  Sha256 sha(path);
  sha.Update(data, size);
  return sha.Finish();
}

TEST(Sha256, BothPathsGiveTheStandardVectors) {
  for (Sha256Path path : AvailablePaths()) {
    for (const VectorCase& c : kStandardVectors) {
      EXPECT_EQ(Sha256ToHex(DigestOf(path, c.input.data(), c.input.size())), c.hex)
          << NameOf(path) << ", input of " << c.input.size() << " bytes";
    }
  }
}

// The default object runs the fastest path there is; a request for the extensions is only
// granted where the processor has them. Where it has none, the vector test above covers the
// portable path only: say so rather than pass quietly.
TEST(Sha256, TheDefaultRunsTheShaExtensionPathWhereThereIsOne) {
  const Sha256Path fastest = Sha256ShaExtensionsAvailable() ? Sha256Path::ShaExtensions : Sha256Path::Portable;
  EXPECT_EQ(NameOf(Sha256().path()), NameOf(fastest));
  EXPECT_EQ(NameOf(Sha256(Sha256Path::ShaExtensions).path()), NameOf(fastest));
  EXPECT_EQ(NameOf(Sha256(Sha256Path::Portable).path()), NameOf(Sha256Path::Portable));
  if (!Sha256ShaExtensionsAvailable()) GTEST_SKIP() << "the processor has no SHA extensions";
}

// Padding differs around the 56-byte and 64-byte marks, and the extension path takes runs of
// whole blocks: every way of cutting such inputs into updates must give the one-shot digest, and
// both paths the same one.
TEST(Sha256, PiecewiseUpdatesEqualOneUpdateOnEveryPath) {
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u, 1000u}) {
    std::vector<unsigned char> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    const Sha256Digest whole = DigestOf(Sha256Path::Portable, data.data(), length);
    for (Sha256Path path : AvailablePaths()) {
      for (size_t cut = 0; cut <= length; ++cut) {
        Sha256 sha(path);
        sha.Update(data.data(), cut);
        sha.Update(data.data() + cut, length - cut);
        ASSERT_EQ(sha.Finish(), whole) << NameOf(path) << ", length " << length << " cut at " << cut;
      }
    }
  }
}

TEST(Sha256, HexTextReadsBackAndRefusesOtherText) {
  const Sha256Digest digest = DigestOf(Sha256Path::Portable, "abc", 3);
  Sha256Digest read{};
  ASSERT_TRUE(Sha256FromHex(kStandardVectors[1].hex, read));
  EXPECT_EQ(read, digest);
  ASSERT_TRUE(Sha256FromHex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", read));
  EXPECT_EQ(read, digest);
  for (const char* bad : {"", "ba7816bf", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015a",
                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015adf",
                          "ga7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                          " a7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}) {
    EXPECT_FALSE(Sha256FromHex(bad, read)) << '"' << bad << '"';
  }
}

}  // namespace
