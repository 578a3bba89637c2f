// MakeSureFolderPathExists on real folders: GBK names whose trail byte is a backslash create
// exactly the folders the path names.
#include "files/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

using Tree = std::vector<std::string>;

// 乗 is 81 5C in GBK.
const std::string kJou = "乗";

TEST(MakeSureFolderPathExists, CreatesExactlyTheFoldersBeforeTheLastSeparator) {
  ASSERT_EQ(kJou, "\x81\x5C") << "sources must be compiled with the GBK execution character set";
  struct Case {
    std::string path;  // below the scratch folder
    Tree tree;         // the whole scratch tree afterwards
  };
  const Case cases[] = {
      {"data\\乗数表.csv", {"data\\"}},                          // 乗 inside a name
      {"data\\乗\\f.txt", {"data\\", "data\\乗\\"}},             // 乗 as a whole folder name
      {"data\\表乗", {"data\\"}},                                // at the end of a name without extension
      {"data\\表乗\\", {"data\\", "data\\表乗\\"}},              // ... which a trailing separator makes a folder
      {"a\\乗乗\\乗b\\c.txt", {"a\\", "a\\乗乗\\", "a\\乗乗\\乗b\\"}},
      {"x\\y\\z\\", {"x\\", "x\\y\\", "x\\y\\z\\"}},
      {"file_at_top.txt", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch("folders");
    EXPECT_TRUE(MakeSureFolderPathExists(scratch / c.path)) << c.path;
    EXPECT_EQ(ListTree(scratch.path()), c.tree) << c.path;
    // What exists already is fine, and nothing more appears.
    EXPECT_TRUE(MakeSureFolderPathExists(scratch / c.path)) << c.path;
    EXPECT_EQ(ListTree(scratch.path()), c.tree) << c.path;
  }
}

TEST(MakeSureFolderPathExists, AFileNameEndingInATrailByteCanBeWritten) {
  ScratchFolder scratch("folders");
  // The platform's own call made a folder of 表乗 first, so this file could never be written.
  const std::string path = scratch / "data\\表乗";
  ASSERT_TRUE(MakeSureFolderPathExists(path));
  ASSERT_TRUE(WriteBytes(path, "bytes"));
  EXPECT_EQ(ReadBytes(path), "bytes");
  EXPECT_EQ(ListTree(scratch.path()), (Tree{"data\\", "data\\表乗"}));
}

TEST(MakeSureFolderPathExists, FailsWhereAFileStandsInTheWay) {
  ScratchFolder scratch("folders");
  ASSERT_TRUE(WriteBytes(scratch / "plain", "x"));
  EXPECT_FALSE(MakeSureFolderPathExists(scratch / "plain\\sub\\f.txt"));
  EXPECT_EQ(ListTree(scratch.path()), (Tree{"plain"}));
  // A drive root exists without being created.
  EXPECT_TRUE(MakeSureFolderPathExists("C:\\"));
  EXPECT_TRUE(MakeSureFolderPathExists(scratch.path() + "\\"));
}

}  // namespace
