// RegisterUninstall and ReadOldUninstallString against the real registry, with both roots
// redirected to scratch keys of this process.
#include "system/uninstall_entry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/handle.h"
#include "support/registry_redirection.h"

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kWowUninstall = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Key names begin with a backslash so they join the Uninstall paths directly.
const std::string kProductKey = "\\{a905df5b-adf5-4654-9031-727e450f6b767}";
const std::string kMachineWideKey = "\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2749}";
const std::string kOlderKey = "\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}";

// The key stays null when creation fails, so the returned UniqueRegKey is empty; callers check it
// with ASSERT_TRUE.
UniqueRegKey CreateKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  ::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return UniqueRegKey(key);
}

// Opens the key only to learn whether it exists, and closes it at once.
bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

void SetText(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
  UniqueRegKey key = CreateKey(root, path);
  ASSERT_TRUE(key) << path;
  // size + 1 stores the terminating zero, matching what Sz expects.
  ASSERT_EQ(::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
}

// A value exactly as stored: type and every byte of its data.
struct StoredValue {
  DWORD type = REG_NONE;
  std::string data;
  // Compares type and raw bytes, so a missing or extra zero byte makes two values differ.
  bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
};

std::ostream& operator<<(std::ostream& out, const StoredValue& value) {
  return out << "type " << value.type << " data \"" << value.data << "\" (" << value.data.size() << " bytes)";
}

// A missing key or value yields REG_NONE with empty data, which never equals any Sz value.
StoredValue ReadStored(HKEY root, const std::string& path, const std::string& name) {
  StoredValue value;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  const UniqueRegKey owner(key);
  DWORD size = 0;
  // The first query passes a null buffer to learn the type and byte size. The second query then
  // fills a string of exactly that size.
  if (::RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return value;
  // The string holds the raw byte count, so any stored terminating zero is kept and compared.
  value.data.resize(size);
  ::RegQueryValueExA(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(&value.data[0]), &size);
  return value;
}

// With a terminating zero counted in the length.
StoredValue Sz(const std::string& text) { return StoredValue{REG_SZ, text + std::string(1, '\0')}; }

// Gives 0 for a missing key; otherwise the number of values, so ExpectEntry can rule out extra
// values.
DWORD ValueCount(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  const UniqueRegKey owner(key);
  DWORD count = 0;
  ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
  return count;
}

class UninstallEntryTest : public ::testing::Test {
 protected:
  // Every test writes under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, so each test stops first when
  // registry_ is not active.
  void SetUp() override { ASSERT_TRUE(registry_.active()) << "the registry roots could not be redirected"; }

  // Checks that each of the three values is REG_SZ with exactly one terminating zero, and that the
  // key holds no other value.
  void ExpectEntry(HKEY root, const std::string& path, const std::string& installDir) {
    EXPECT_EQ(ReadStored(root, path, "DisplayName"), Sz("Brenlo")) << path;
    EXPECT_EQ(ReadStored(root, path, "UninstallString"), Sz("\"" + installDir + "\\uninstal.exe\"")) << path;
    EXPECT_EQ(ReadStored(root, path, "Publisher"), Sz("Velmora")) << path;
    EXPECT_EQ(ValueCount(root, path), 3u) << path;
  }

  RegistryRedirection registry_{"uninstall_entry"};
};

TEST_F(UninstallEntryTest, PerUserGoesUnderTheCurrentUser) {
  const std::string folder = "C:\\Users\\a b\\AppData\\Roaming\\Maroven\\Tolvar";
  // RegisterUninstall gives 1 when the entry is written; the test near the end shows 0 when it
  // cannot be created.
  EXPECT_EQ(RegisterUninstall(0, folder), 1);
  ExpectEntry(HKEY_CURRENT_USER, kUninstall + kProductKey, folder);
  // SOFTWARE is missing under the machine root, so the per-user call created nothing there at all.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE")) << "nothing is written machine-wide";
}

TEST_F(UninstallEntryTest, PerMachineChoosesTheKeyByTheWowBranch) {
  // Without the 32-bit branch: Windows of 32 bits, the key ending in 2749.
  EXPECT_EQ(RegisterUninstall(1, "C:\\Maroven\\Tolvar"), 1);
  // With no Wow6432Node branch, the per-machine entry uses the key ending in 2749 under the plain
  // path, and the product key is left unused.
  ExpectEntry(HKEY_LOCAL_MACHINE, kUninstall + kMachineWideKey, "C:\\Maroven\\Tolvar");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstall + kProductKey));

  // With it: the product key under Wow6432Node.
  ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, kWowUninstall));
  EXPECT_EQ(RegisterUninstall(1, "D:\\Maroven\\Tolvar"), 1);
  // Once the Wow Uninstall key exists, the same per-machine call switches to the product key under
  // Wow6432Node.
  ExpectEntry(HKEY_LOCAL_MACHINE, kWowUninstall + kProductKey, "D:\\Maroven\\Tolvar");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "SOFTWARE"));
}

TEST_F(UninstallEntryTest, ASecondRunOverwritesTheThreeValues) {
  // The stale name is longer than the new one. The exact-byte check shows it was replaced whole,
  // with no tail of old text left behind.
  SetText(HKEY_CURRENT_USER, kUninstall + kProductKey, "DisplayName", "an older and longer name");
  ASSERT_EQ(RegisterUninstall(0, "C:\\first"), 1);
  ASSERT_EQ(RegisterUninstall(0, "C:\\second"), 1);
  // The second folder wins, and the value count shows that repeat runs add no values.
  ExpectEntry(HKEY_CURRENT_USER, kUninstall + kProductKey, "C:\\second");
}

TEST_F(UninstallEntryTest, AnEntryThatCannotBeCreatedGivesZero) {
  // A root that was deleted while open: nothing can be created below it.
  const UniqueRegKey gone = CreateKey(registry_.user(), "gone");
  ASSERT_TRUE(gone);
  // The key is deleted while the handle in gone stays open, so nothing can be created below it.
  ASSERT_EQ(::RegDeleteKeyA(registry_.user(), "gone"), ERROR_SUCCESS);
  // From here on, HKEY_CURRENT_USER in this process means the deleted key.
  ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, gone.get()), ERROR_SUCCESS);
  EXPECT_EQ(RegisterUninstall(0, "C:\\x"), 0);
  // The scratch root is restored before the last check, so KeyExists looks where the tests
  // normally write.
  ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, registry_.user()), ERROR_SUCCESS);
  // The failed call did not bring "gone" back.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "gone"));
}

TEST_F(UninstallEntryTest, FindsTheOlderEditionWowBranchFirst) {
  struct Case {
    int32_t perMachine;
    HKEY root;
  };
  // The same three steps run for each flag: per-user reads HKEY_CURRENT_USER and per-machine reads
  // HKEY_LOCAL_MACHINE.
  for (const Case& c : {Case{0, HKEY_CURRENT_USER}, Case{1, HKEY_LOCAL_MACHINE}}) {
    int32_t found = -1;
    // With nothing stored, the result is an empty string and found is set to 0.
    EXPECT_EQ(ReadOldUninstallString(c.perMachine, &found), "");
    EXPECT_EQ(found, 0);

    SetText(c.root, kUninstall + kOlderKey, "UninstallString", "C:\\plain\\unins000.exe");
    EXPECT_EQ(ReadOldUninstallString(c.perMachine, &found), "C:\\plain\\unins000.exe") << c.perMachine;
    EXPECT_EQ(found, 1);

    // Now both branches hold a value, and the Wow6432Node one is returned.
    SetText(c.root, kWowUninstall + kOlderKey, "UninstallString", "\"C:\\wow dir\\unins000.exe\" /x");
    EXPECT_EQ(ReadOldUninstallString(c.perMachine, &found), "\"C:\\wow dir\\unins000.exe\" /x") << c.perMachine;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ReadOldUninstallString(c.perMachine), "\"C:\\wow dir\\unins000.exe\" /x") << "found is optional";
    // Once a Wow6432Node key exists beside them, Wine shows this 32-bit process that branch under
    // the plain path too, so what the second try does after an empty first one shows only on
    // Windows; the order of the tries is checked by the core's tests.
  }
}

TEST_F(UninstallEntryTest, ReadsTheOlderCommandWholeAndUpToItsFirstZero) {
  const std::string path = kUninstall + kOlderKey;
  // 3 + 400 + 13 gives 416 characters, which is more than MAX_PATH (260). The whole command must
  // still come back.
  const std::string longCommand = "C:\\" + std::string(400, 'x') + "\\unins000.exe";
  SetText(HKEY_CURRENT_USER, path, "UninstallString", longCommand);
  EXPECT_EQ(ReadOldUninstallString(0), longCommand);

  // Stored without a terminating zero, and with text after an inner zero.
  UniqueRegKey key = CreateKey(HKEY_CURRENT_USER, path);
  const char bytes[] = {'a', '.', 'e', 'x', 'e', '\0', 'j', 'u', 'n', 'k'};
  // A length of 5 stores a.exe with no terminating zero, and the reader still returns exactly
  // a.exe.
  ASSERT_EQ(::RegSetValueExA(key.get(), "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes), 5),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadOldUninstallString(0), "a.exe");
  // Storing all 10 bytes puts a zero and then junk after a.exe; the reader stops at the first
  // zero.
  ASSERT_EQ(::RegSetValueExA(key.get(), "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes),
                             sizeof bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadOldUninstallString(0), "a.exe");
}

}  // namespace
