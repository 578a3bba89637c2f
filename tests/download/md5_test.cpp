#include "digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "release/job_list_format.h"

namespace {

struct Rfc1321Case {
  const char* input;
  const char* rfcHex;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, MatchesTheRfcTestSuite) {
  for (const Rfc1321Case& c : kRfcSuite) {
    const Digest digest = DigestOfBuffer(c.input, static_cast<uint32_t>(std::strlen(c.input)));
    EXPECT_EQ(DigestToRfcHex(digest), c.rfcHex) << "input \"" << c.input << "\"";
  }
}

// The list shows each state word most significant digit first, so the bytes of every group of
// eight digits appear reversed against the RFC's hex form.
TEST(Md5, ListLinesCarryTheStateWords) {
  EXPECT_EQ(FormatJobLine(DigestOfBuffer("abc", 3), 3, "\\abc.txt"),
            "98500190b04fd23c7d3f96d6727fe128\t0000000000000003\t\\abc.txt\r\n");
  EXPECT_EQ(FormatJobLine(DigestOfBuffer("", 0), 0, "\\empty"),
            "d98c1dd404b2008f980980e97e42f8ec\t0000000000000000\t\\empty\r\n");
}

// Padding differs around the 56-byte and 64-byte marks; every way of cutting such inputs into
// updates must give the one-shot digest.
TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
    std::vector<unsigned char> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    const Digest whole = DigestOfBuffer(data.data(), static_cast<uint32_t>(length));
    for (size_t cut = 0; cut <= length; ++cut) {
      Md5 md5;
      md5.Update(data.data(), cut);
      md5.Update(data.data() + cut, length - cut);
      ASSERT_EQ(md5.Finish(), whole) << "length " << length << " cut at " << cut;
    }
  }
}

}  // namespace
