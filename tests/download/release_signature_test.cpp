// The installer's CNG check against signatures made by the native publisher (OpenSSL), with keys
// made for this run by signed_release_fixture.sh.
#include "release/release_signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/gbk_text.h"

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An unset INSTALLER_TEST_SIGNED gives a path starting with a backslash; the test asserts that the
// variable is set before using it.
std::string Fixture(const std::string& name) {
  const char* folder = std::getenv("INSTALLER_TEST_SIGNED");
  return std::string(folder ? folder : "") + "\\" + name;
}

// White space is trimmed first, as the parser takes only hex and separators. A failed parse is
// recorded as a test failure, but an all-zero key is returned so the cases still run.
ReleasePublicKey KeyFrom(const std::string& name) {
  std::vector<ReleasePublicKey> keys;
  EXPECT_TRUE(ParseReleasePublicKeys(TrimWhiteSpace(ReadFile(Fixture(name))), keys)) << name;
  return keys.empty() ? ReleasePublicKey{} : keys[0];
}

TEST(ReleaseSignature, ChecksWhatThePublisherSigned) {
  ASSERT_NE(std::getenv("INSTALLER_TEST_SIGNED"), nullptr) << "run through signed_release_fixture.sh";
  const std::string text = ReadFile(Fixture("release\\r1\\release.txt"));
  const std::string signature = ReadFile(Fixture("release\\r1\\release.sig"));
  ASSERT_FALSE(text.empty());
  const ReleasePublicKey signer = KeyFrom("key-a.hex");
  const ReleasePublicKey other = KeyFrom("key-b.hex");
  // A key that cannot verify, listed before the signer, must not stop the search through the list.
  ReleasePublicKey offCurve{};
  offCurve[63] = 1;

  std::string changedText = text;
  // Flips the lowest bit of the middle byte of release.txt.
  changedText[changedText.size() / 2] ^= 0x01;
  std::string changedSignature = signature;
  // Flips the top bit of byte 40; the cut and lengthened cases show that only 64-byte signatures
  // are taken.
  changedSignature[40] ^= 0x80;
  const struct {
    const char* what;
    std::string message;
    std::string signature;
    std::vector<ReleasePublicKey> keys;
    bool verifies;
  } cases[] = {
      {"the signing key", text, signature, {signer}, true},
      {"the signing key second in the list", text, signature, {other, signer}, true},
      {"a point off the curve before the signing key", text, signature, {offCurve, signer}, true},
      {"another key", text, signature, {other}, false},
      {"no key", text, signature, {}, false},
      {"one byte of release.txt changed", changedText, signature, {signer}, false},
      {"one bit of the signature changed", text, changedSignature, {signer}, false},
      {"the signature cut short", text, signature.substr(0, 63), {signer}, false},
      {"the signature with a byte more", text, signature + '\0', {signer}, false},
      {"no signature", text, std::string(), {signer}, false},
  };
  // Each case needs any one key in its list to verify the unchanged message and signature.
  for (const auto& c : cases) {
    EXPECT_EQ(ReleaseSignatureVerifies(c.message, c.signature, c.keys), c.verifies) << c.what;
  }
}

}  // namespace
