/*
 * Tests GetDeviceId against a faked registry and environment. With SystemDrive set, it looks up
 * that drive's MountedDevices data and returns the GUID of the volume whose data equal it; if no
 * volume matches, it returns the first Ethernet adapter's address. With no SystemDrive or no
 * MountedDevices key, it returns an empty string. RedirectedMachineKey points HKEY_LOCAL_MACHINE
 * at a scratch key, and SystemDrive swaps the environment variable. Both undo their change on
 * destruction, so they must outlive every GetDeviceId call in a test.
 */
#include "telemetry/device_id.h"

#include <windows.h>
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "framework/handle.h"

namespace {

const char kScratchParent[] = "Software\\InstallerTests";

// For the life of the object HKEY_LOCAL_MACHINE in this process is an empty scratch key under
// HKEY_CURRENT_USER; the key is deleted afterwards.
class RedirectedMachineKey {
 public:
  RedirectedMachineKey()
      : path_(std::string(kScratchParent) + "\\device_id." + std::to_string(::GetCurrentProcessId())) {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS) {
      scratch_.reset(key);
      // redirected_ stays false if creating the key or overriding fails; every test asserts on it
      // first.
      redirected_ = ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key) == ERROR_SUCCESS;
    }
  }
  ~RedirectedMachineKey() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    scratch_.reset();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kScratchParent);  // only when no other test's key is left
  }
  RedirectedMachineKey(const RedirectedMachineKey&) = delete;
  RedirectedMachineKey& operator=(const RedirectedMachineKey&) = delete;

  bool redirected() const { return redirected_; }

  // Creates "System\MountedDevices" in the scratch key, with the given values in this order.
  bool AddMountedDevices(std::initializer_list<std::pair<const char*, std::string>> values) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(scratch_.get(), "System\\MountedDevices", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const UniqueRegKey mounted(key);
    // Values are written as REG_BINARY in the order given, so the decoy volumes come before the
    // matching one.
    for (const auto& value : values) {
      if (::RegSetValueExA(mounted.get(), value.first, 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(value.second.data()),
                           static_cast<DWORD>(value.second.size())) != ERROR_SUCCESS) {
        return false;
      }
    }
    return true;
  }

 private:
  std::string path_;
  UniqueRegKey scratch_;
  bool redirected_ = false;
};

// Sets SystemDrive for one test (null removes it) and puts the old value back.
class SystemDrive {
 public:
  explicit SystemDrive(const char* value) {
    char old[MAX_PATH] = {};
    // hadValue_ records whether the destructor must restore the old value or delete the variable.
    hadValue_ = ::GetEnvironmentVariableA("SystemDrive", old, MAX_PATH) > 0;
    old_ = old;
    ::SetEnvironmentVariableA("SystemDrive", value);
  }
  ~SystemDrive() { ::SetEnvironmentVariableA("SystemDrive", hadValue_ ? old_.c_str() : nullptr); }
  SystemDrive(const SystemDrive&) = delete;
  SystemDrive& operator=(const SystemDrive&) = delete;

 private:
  bool hadValue_ = false;
  std::string old_;
};

std::string AdapterAddressId() {
  DeviceIdBuffer buffer = {};
  // Empty when GetAdapterAddressId reports failure.
  return GetAdapterAddressId(buffer) ? std::string(buffer) : std::string();
}

// The explicit length of 24 (8 prefix characters plus 16 bytes) keeps the embedded \x00. A
// constructor without a length would stop at that byte.
const std::string kDataC("DMIO:ID:\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x00", 24);
const std::string kDataD("DMIO:ID:\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 24);

// The first volume's data are the start of C:'s, the second one is D:, only the third is C:.
bool AddThreeVolumes(RedirectedMachineKey& machine) {
  // Because the first volume holds a prefix of C:'s data, only a comparison of the whole data
  // picks the third volume.
  return machine.AddMountedDevices({
      {"\\??\\Volume{11111111-aaaa-bbbb-cccc-000000000001}", kDataC.substr(0, 16)},
      {"\\??\\Volume{22222222-aaaa-bbbb-cccc-000000000002}", kDataD},
      {"\\??\\Volume{abcdef00-1234-5678-9abc-def012345678}", kDataC},
      {"\\DosDevices\\D:", kDataD},
      {"\\DosDevices\\C:", kDataC},
  });
}

TEST(DeviceIdTest, SystemVolumeGivesItsGuidWithLettersAsStored) {
  RedirectedMachineKey machine;
  ASSERT_TRUE(machine.redirected());
  ASSERT_TRUE(AddThreeVolumes(machine));
  const SystemDrive drive("C:");
  // The expected GUID keeps the lower-case letters of the third volume's name.
  EXPECT_EQ(GetDeviceId(), "abcdef00-1234-5678-9abc-def012345678");
}

TEST(DeviceIdTest, NoMatchingVolumeFallsBackToTheAdapterAddress) {
  RedirectedMachineKey machine;
  ASSERT_TRUE(machine.redirected());
  ASSERT_TRUE(AddThreeVolumes(machine));
  // E: has no entry, so no volume can match.
  const SystemDrive drive("E:");
  const std::string adapter = AdapterAddressId();
  // Compared with the adapter id from the same code. The two are equal even when both are empty,
  // hence the skip afterwards.
  EXPECT_EQ(GetDeviceId(), adapter);
  if (adapter.empty()) {
    GTEST_SKIP() << "this machine has no Ethernet adapter: the fallback's answer and no answer are both empty, "
                    "so the fallback is not shown here";
  }
}

TEST(DeviceIdTest, NoSystemDriveOrNoKeyGivesEmptyWithoutAskingTheAdapters) {
  {
    RedirectedMachineKey machine;
    ASSERT_TRUE(machine.redirected());
    ASSERT_TRUE(AddThreeVolumes(machine));
    // SystemDrive is removed for this block only.
    const SystemDrive drive(nullptr);
    EXPECT_EQ(GetDeviceId(), "");
  }
  {
    RedirectedMachineKey machine;
    ASSERT_TRUE(machine.redirected());
    // MountedDevices is never created in this scratch key.
    const SystemDrive drive("C:");
    EXPECT_EQ(GetDeviceId(), "");
  }
  // An empty answer differs from the adapters' only where an adapter answers.
  if (AdapterAddressId().empty()) {
    GTEST_SKIP() << "this machine has no Ethernet adapter: an empty answer does not show that the adapters "
                    "were not asked";
  }
}

TEST(DeviceIdTest, AdapterWalkTakesTheFirstEthernetAdapterWithSixAddressBytes) {
  // The four adapters are chained 0 to 3. Adapter 0 is loopback and adapter 1 has an 8-byte
  // address, so both are skipped. Adapter 2 is chosen, and adapter 3 would also qualify, so
  // picking 2 shows the walk stops at the first match.
  IP_ADAPTER_INFO adapters[4] = {};
  const BYTE chosen[6] = {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03};
  const BYTE other[8] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22};
  for (IP_ADAPTER_INFO& adapter : adapters) {
    adapter.Type = MIB_IF_TYPE_ETHERNET;
    adapter.AddressLength = 6;
    memcpy(adapter.Address, other, sizeof other);
  }
  adapters[0].Type = MIB_IF_TYPE_LOOPBACK;
  adapters[1].AddressLength = 8;
  memcpy(adapters[2].Address, chosen, sizeof chosen);
  for (int i = 0; i < 3; ++i) adapters[i].Next = &adapters[i + 1];

  DeviceIdBuffer buffer = {};
  EXPECT_EQ(FormatFirstEthernetAddress(adapters, buffer), 1);
  EXPECT_STREQ(buffer, "00155D010203");

  // The chain now ends at adapter 2, which is made PPP, so none of the three qualifies. The result
  // is 0 and the buffer stays empty.
  adapters[2].Next = nullptr;
  adapters[2].Type = MIB_IF_TYPE_PPP;
  DeviceIdBuffer none = {};
  EXPECT_EQ(FormatFirstEthernetAddress(adapters, none), 0);
  EXPECT_STREQ(none, "");
}

// The system volume's GUID (8-4-4-4-12 hex digits) or an adapter's six address bytes (12
// upper-case hex digits), and the same on every call: the statistics count devices by it.
bool IsVolumeGuid(const std::string& id) {
  // 36 characters are 32 hex digits plus dashes at positions 8, 13, 18 and 23.
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

bool IsAdapterAddress(const std::string& id) {
  // Only upper-case hex digits are accepted.
  return id.size() == 12 && id.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(DeviceIdTest, ThisPrefixHasAnIdentifierOfEitherFormThatStaysTheSame) {
  const std::string id = GetDeviceId();
  EXPECT_TRUE(IsVolumeGuid(id) || IsAdapterAddress(id)) << "'" << id << "'";
  // A second call must give the same identifier.
  EXPECT_EQ(GetDeviceId(), id);
}

}  // namespace
