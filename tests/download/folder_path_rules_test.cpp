#include "files/folder_path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Folders = std::vector<std::string>;

// 乗 is 81 5C: its trail byte is a backslash and must never split a name.
const std::string kJou = "\x81\x5C";

TEST(FolderPathRules, ListsTheFoldersBeforeTheLastSeparatorParentsFirst) {
  struct Case {
    std::string path;
    Folders folders;
  };
  const Case cases[] = {
      {"C:\\a\\b\\file.txt", {"C:\\a", "C:\\a\\b"}},
      {"C:\\a\\b\\", {"C:\\a", "C:\\a\\b"}},               // a trailing separator: b is a folder
      {"C:\\a\\b", {"C:\\a"}},                              // without one, b is a file name
      {"C:\\file.txt", {}},                                 // the drive root is not created
      {"C:\\", {}},
      {"c:\\x\\", {"c:\\x"}},
      {"A:\\a\\f", {"A:\\a"}},                              // every drive letter is a root
      {"Z:\\a\\f", {"Z:\\a"}},
      {"a:\\a\\f", {"a:\\a"}},
      {"z:\\a\\f", {"z:\\a"}},
      {"C:", {}},
      {"", {}},
      {"file.txt", {}},
      {"rel\\sub\\f", {"rel", "rel\\sub"}},                // relative to the current folder
      {"\\top\\f", {"\\top"}},                             // the current drive's root
      {"\\\\server\\share\\a\\f", {"\\\\server\\share\\a"}},  // a network share is not created
      {"\\\\server\\share\\f", {}},
      {"C:\\a\\\\b\\f", {"C:\\a", "C:\\a\\\\b"}},          // an empty component is skipped
      {"C:/a/b/f", {"C:/a", "C:/a/b"}},                    // slashes separate too
      {"C:\\a/b\\f", {"C:\\a", "C:\\a/b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldersToCreate(c.path), c.folders) << c.path;
}

TEST(FolderPathRules, NeverSplitsAtAGbkTrailByte) {
  struct Case {
    std::string path;
    Folders folders;
  };
  const Case cases[] = {
      {"C:\\d\\" + kJou + "\xca\xfd\xb1\xed.csv", {"C:\\d"}},                  // inside a name: 乗数表.csv
      {"C:\\d\\" + kJou + "\\f.txt", {"C:\\d", "C:\\d\\" + kJou}},             // a whole folder name
      {"C:\\d\\\xb1\xed" + kJou, {"C:\\d"}},                                   // at the end: 表乗 is a file
      {"C:\\d\\\xb1\xed" + kJou + "\\", {"C:\\d", "C:\\d\\\xb1\xed" + kJou}},  // ... or a folder
      {"C:\\" + kJou + kJou + "\\" + kJou + "\\x", {"C:\\" + kJou + kJou, "C:\\" + kJou + kJou + "\\" + kJou}},
      {"C:\\a\\b\x81", {"C:\\a"}},  // a lone lead byte at the end stays a byte of the file name
      {"C:\\\x80\\a\\f", {"C:\\\x80", "C:\\\x80\\a"}},  // € (0x80) is no lead byte
      {"C:\\\xff\\a\\f", {"C:\\\xff", "C:\\\xff\\a"}},  // nor is 0xFF
  };
  for (const Case& c : cases) EXPECT_EQ(FoldersToCreate(c.path), c.folders) << c.path;
}

TEST(FolderPathRules, NoLengthLimit) {
  const std::string deep = "C:\\" + std::string(300, 'x') + "\\" + std::string(300, 'y') + "\\f";
  EXPECT_EQ(FoldersToCreate(deep), (Folders{"C:\\" + std::string(300, 'x'), deep.substr(0, deep.size() - 2)}));
}

}  // namespace
