/*
 * Checks RefusalToWrite, which returns an empty string when an opened file may be written for the
 * name asked and a reason otherwise. The cases cover each way the opened file can differ from that
 * name.
 */
#include "files/safe_write_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeWrite, OnlyTheFileAskedForWithOneNameIsWritten) {
  const std::string asked = "C:\\Users\\Ann\\AppData\\Local\\Temp\\Instal.log";
  // The final path carries the long-path prefix that the asked name lacks, yet the first row still
  // expects a write.
  const std::string finalAsked = "\\\\?\\C:\\Users\\Ann\\AppData\\Local\\Temp\\Instal.log";
  const struct {
    const char* name;
    OpenedFile file;
    bool written;
  } cases[] = {
      {"the file itself", {false, false, 1, finalAsked}, true},
      {"another case of ASCII letters", {false, false, 1, "\\\\?\\c:\\users\\ann\\appdata\\local\\temp\\INSTAL.LOG"}, true},
      {"a symbolic link or junction opened as itself", {true, false, 1, finalAsked}, false},
      {"a folder", {false, true, 1, finalAsked}, false},
      {"a hard link to another file", {false, false, 2, finalAsked}, false},
      {"a file reached through a linked folder", {false, false, 1, "\\\\?\\C:\\Windows\\System32\\Instal.log"}, false},
      {"a final path that could not be read", {false, false, 1, ""}, false},
      {"a file of a longer name", {false, false, 1, finalAsked + ".old"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalToWrite(c.file, asked).empty(), c.written) << c.name << ": " << RefusalToWrite(c.file, asked);
  }
}

TEST(SafeWrite, GbkLettersAreNotFoldedAndNetworkPathsCompareInTheirUsualForm) {
  // 乗 is 81 5C; "A" after a lead byte is a trail byte, not a letter to fold.
  EXPECT_EQ(RefusalToWrite({false, false, 1, "\\\\?\\C:\\乗\\a.txt"}, "c:\\乗\\A.TXT"), "");
  // A lone 0x81 lead byte takes the letter after it as its trail byte, so a and A there count as
  // different names.
  EXPECT_NE(RefusalToWrite({false, false, 1, "\\\\?\\C:\\\x81" "a.txt"}, "C:\\\x81" "A.txt"), "");
  // The UNC long-path form matches the same share written with two leading backslashes.
  EXPECT_EQ(RefusalToWrite({false, false, 1, "\\\\?\\UNC\\server\\share\\log.txt"}, "\\\\server\\share\\log.txt"), "");
  EXPECT_EQ(WithoutLongPathPrefix("C:\\a"), "C:\\a");
}

}  // namespace
