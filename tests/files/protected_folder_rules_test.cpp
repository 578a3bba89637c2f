/*
 * Tests two things: the fixed security descriptors for the protected install folder and its data
 * folder, and DecideFolderUse. DecideFolderUse turns what was found at a path (whether it exists,
 * whether it is a folder, whether it is a link, and its final path) plus the asked path into one
 * of three outcomes: create, take over or refuse.
 */
#include "files/protected_folder_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(ProtectedFolders, TheDescriptorLeavesUsersReadAndExecuteOnlyAndInheritsNothing) {
  // rfind with position 0 only matches at the very start, so this tests a prefix.
  const std::string sddl = kProtectedFolderSddl;
  EXPECT_EQ(sddl.rfind("O:BA", 0), 0u) << "owner Administrators";
  EXPECT_NE(sddl.find("D:PAI("), std::string::npos) << "protected from the parent's rules";
  // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, no write, append, delete or change of rights.
  EXPECT_NE(sddl.find("(A;OICI;0x1200a9;;;BU)"), std::string::npos);
  // None of these trustee abbreviations may appear anywhere in the string.
  for (const char* member : {"AU", "WD", "IU", "CO"}) EXPECT_EQ(sddl.find(member), std::string::npos) << member;
  // No "P" anywhere means the data folder's descriptor is not protected, so it inherits from its
  // parent.
  EXPECT_EQ(std::string(kUserDataFolderSddl).find("P"), std::string::npos) << "data\\ inherits the protection";
}

TEST(ProtectedFolders, AnExistingFolderIsUsedOnlyWhenItIsARealFolderWhereItWasAskedFor) {
  const std::string asked = "C:\\Maroven\\Tolvar";
  const struct {
    const char* name;
    FoundFolder found;
    FolderUse use;
  } cases[] = {
      {"missing", {false, false, false, ""}, FolderUse::kCreate},
      {"a real folder", {true, true, false, "\\\\?\\C:\\Maroven\\Tolvar"}, FolderUse::kTakeOver},
      {"a real folder, other case", {true, true, false, "\\\\?\\c:\\maroven\\TOLVAR"}, FolderUse::kTakeOver},
      {"a file", {true, false, false, "\\\\?\\C:\\Maroven\\Tolvar"}, FolderUse::kRefuse},
      {"a junction or symbolic link", {true, true, true, "\\\\?\\C:\\Maroven\\Tolvar"}, FolderUse::kRefuse},
      {"reached through a linked maker folder", {true, true, false, "\\\\?\\C:\\Windows\\System32"},
       FolderUse::kRefuse},
      {"a final path that could not be read", {true, true, false, ""}, FolderUse::kRefuse},
  };
  // Per these cases, the final path must equal the asked path apart from letter case. An empty
  // final path is refused.
  for (const auto& c : cases) EXPECT_EQ(DecideFolderUse(c.found, asked), c.use) << c.name;
  // A final separator in the asked path, after a GBK character whose trail byte is 0x5C.
  EXPECT_EQ(DecideFolderUse({true, true, false, "\\\\?\\D:\\乗\\Tolvar"}, "D:\\乗\\Tolvar\\"), FolderUse::kTakeOver);
  // A drive root is taken over when its final path matches.
  EXPECT_EQ(DecideFolderUse({true, true, false, "\\\\?\\D:\\"}, "D:\\"), FolderUse::kTakeOver);
}

}  // namespace
