/*
 * Round-trips patch-list lines through FormatPatchLine and ParsePatchList, and checks that each
 * malformed line is dropped on its own. It also checks that FindPatch and PatchRelativePath key a
 * patch by path, source digest and size. The GBK path's trail byte equals a backslash, and the
 * parser still keeps the path whole.
 */
#include "patch/patch_list_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 乗 is 81 5C in GBK: its trail byte is a backslash.
const std::string kGbkPath = "\\data\\\x81\x5C.csv";

PatchEntry Entry() {
  PatchEntry entry;
  entry.sourceDigest = DigestOfBuffer("abc", 3);
  entry.sourceSize = 0x123456789ull;
  entry.patchSize = 4321;
  entry.relativePath = kGbkPath;
  return entry;
}

TEST(PatchList, LinesReadBackAsWritten) {
  const PatchEntry entry = Entry();
  const std::string line = FormatPatchLine(entry);
  // Fields are tab-separated and the line ends in CRLF. Both sizes take 16 lowercase hex digits,
  // so 0x123456789 becomes 0000000123456789 and 4321 becomes 00000000000010e1.
  EXPECT_EQ(line, "98500190b04fd23c7d3f96d6727fe128\t0000000123456789\t00000000000010e1\t" + kGbkPath + "\r\n");
  PatchEntry other = entry;
  other.relativePath = "\\main.exe";
  const std::vector<PatchEntry> read = ParsePatchList(line + FormatPatchLine(other));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].sourceDigest, entry.sourceDigest);
  EXPECT_EQ(read[0].sourceSize, entry.sourceSize);
  EXPECT_EQ(read[0].patchSize, entry.patchSize);
  EXPECT_EQ(read[0].relativePath, kGbkPath);
  EXPECT_EQ(read[1].relativePath, "\\main.exe");
}

TEST(PatchList, LeavesOutLinesOfAnyOtherForm) {
  const std::string good = FormatPatchLine(Entry());
  // 32 digest digits, two 16-digit sizes and three tabs make 67 bytes, so head ends with the tab
  // before the path.
  const std::string head = good.substr(0, 67);
  const std::string bad[] = {
      "",
      head.substr(0, 66) + "\\a.txt\r\n",                 // no tab before the path
      "g" + good.substr(1),                                // not hexadecimal
      head.substr(0, 32) + " " + head.substr(33) + "\\a.txt\r\n",  // a blank for the first tab
      head + "\\..\\a.txt\r\n",                            // leaves the folder
      head + "a.txt\r\n",                                  // no leading backslash
      head + "\\a\tb.txt\r\n",                             // a tab in the path
      head + "\r\n",                                       // no path
  };
  for (const std::string& line : bad) {
    EXPECT_TRUE(ParsePatchList(line).empty()) << line;
    // A bad line costs only itself.
    EXPECT_EQ(ParsePatchList(line + good).size(), 1u) << line;
  }
}

TEST(PatchList, FindsThePatchForTheInstalledCopy) {
  PatchEntry older = Entry();
  older.sourceDigest = DigestOfBuffer("older", 5);
  const std::vector<PatchEntry> entries = {Entry(), older};
  EXPECT_EQ(FindPatch(entries, kGbkPath, older.sourceDigest, older.sourceSize), &entries[1]);
  // A size one larger, or a path that differs only in letter case, finds no entry, so both must
  // match exactly along with the digest.
  EXPECT_EQ(FindPatch(entries, kGbkPath, older.sourceDigest, older.sourceSize + 1), nullptr);
  EXPECT_EQ(FindPatch(entries, "\\DATA\\\x81\x5C.csv", older.sourceDigest, older.sourceSize), nullptr);
  // The patch file lies under \patches at the entry's path, with the source digest and .vcdiff
  // appended.
  EXPECT_EQ(PatchRelativePath(kGbkPath, Entry().sourceDigest),
            "\\patches" + kGbkPath + ".900150983cd24fb0d6963f7d28e17f72.vcdiff");
}

}  // namespace
