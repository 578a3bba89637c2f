/*
 * Finds the device identifier. The SystemDrive variable gives a drive letter, the mount manager's
 * registry values are searched for a volume whose data equals that letter's data, and the volume's
 * name yields the GUID. When no volume matches, the Ethernet address from GetAdaptersInfo is used
 * instead. Every 1 result is written through CopyToBuffer, so the buffer then ends in a zero byte.
 */
#include "telemetry/device_id.h"

#include <iphlpapi.h>

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "framework/handle.h"
#include "framework/system_library.h"
#include "telemetry/device_id_rules.h"

namespace {

const char kMountedDevicesKey[] = "System\\MountedDevices";
constexpr DWORD kNameCapacity = 260;
constexpr DWORD kDataCapacity = 1024;
// A first guess at the adapter list's size; a larger need is reported back through the size
// argument.
constexpr ULONG kFirstAdapterBlockSize = 648;

// Calls visit(name, data, length) for the key's values in index order until visit returns true or
// the enumeration reports an error; a name or data too large for the buffers is such an error.
template <typename Visit>
bool FindValue(HKEY key, Visit visit) {
  char name[kNameCapacity];
  BYTE data[kDataCapacity];
  for (DWORD index = 0;; ++index) {
    // Both lengths are in-out and are overwritten by each call, so they are reset to the buffer
    // capacities before every index.
    DWORD nameLength = kNameCapacity;
    DWORD dataLength = kDataCapacity;
    if (::RegEnumValueA(key, index, name, &nameLength, nullptr, nullptr, data, &dataLength) !=
        ERROR_SUCCESS) {
      // Also the normal end: running past the last value returns an error code, so a walk without
      // a match gives false.
      return false;
    }
    if (visit(std::string_view(name, nameLength), data, dataLength)) return true;
  }
}

UniqueRegKey OpenMountedDevices() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMountedDevicesKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return UniqueRegKey();
  }
  return UniqueRegKey(key);
}

void CopyToBuffer(const std::string& text, DeviceIdBuffer& buffer) {
  // Texts longer than 259 bytes are cut so the terminator still fits the 260-byte buffer.
  const std::size_t length = text.size() < kDeviceIdBufferSize ? text.size() : kDeviceIdBufferSize - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

std::string GetDeviceId() {
  DeviceIdBuffer buffer = {};
  return GetSystemVolumeId(buffer) ? std::string(buffer) : std::string();
}

int GetSystemVolumeId(DeviceIdBuffer& buffer) {
  char systemDrive[MAX_PATH] = {};
  const DWORD driveLength = ::GetEnvironmentVariableA("SystemDrive", systemDrive, sizeof systemDrive);
  // A result as large as the buffer is the size it would need, not a copy; only the first
  // character, such as 'C' of "C:", is used.
  if (driveLength == 0 || driveLength >= sizeof systemDrive) return 0;
  const char driveLetter = systemDrive[0];

  // One handle walks the volumes while the other walks the drive letters for each of them.
  const UniqueRegKey volumes = OpenMountedDevices();
  const UniqueRegKey letters = OpenMountedDevices();
  if (!volumes || !letters) return 0;

  std::string guid;
  // A volume matches when some drive-letter value for the system drive holds exactly the same data
  // bytes; the first such volume in index order wins.
  const bool found = FindValue(volumes.get(), [&](std::string_view name, const BYTE* data, DWORD length) {
    if (!IsVolumeValueName(name) || !MatchesDriveLetter(letters.get(), data, length, driveLetter)) {
      return false;
    }
    guid = VolumeGuidOf(name);
    return true;
  });
  if (!found) return GetAdapterAddressId(buffer);
  CopyToBuffer(guid, buffer);
  return 1;
}

int MatchesDriveLetter(HKEY mountedDevices, const BYTE* data, DWORD length, char driveLetter) {
  return FindValue(mountedDevices, [&](std::string_view name, const BYTE* valueData, DWORD valueLength) {
    return IsDriveLetterValueFor(name, driveLetter) && valueLength == length &&
           std::memcmp(valueData, data, length) == 0;
  }) ? 1 : 0;
}

int GetAdapterAddressId(DeviceIdBuffer& buffer) {
  // iphlpapi.dll is no known DLL: loaded from the system folder, never through the import table.
  static const auto getAdaptersInfo =
      SystemFunction<decltype(&::GetAdaptersInfo)>("iphlpapi.dll", "GetAdaptersInfo");
  // getAdaptersInfo is a function-local static, resolved once per process: a null result stays
  // null, and every later call returns 0 here.
  if (!getAdaptersInfo) return 0;
  ULONG size = kFirstAdapterBlockSize;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block) return 0;
  if (getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(block.get()), &size) == ERROR_BUFFER_OVERFLOW) {
    block.reset(new (std::nothrow) BYTE[size]);
    if (!block) return 0;
  }
  const auto adapters = reinterpret_cast<IP_ADAPTER_INFO*>(block.get());
  // The list is always taken from this second call; when the first one already fitted, it is
  // repeated into the same block, and any other first error comes back here as a 0 result.
  if (getAdaptersInfo(adapters, &size) != ERROR_SUCCESS) return 0;
  return FormatFirstEthernetAddress(adapters, buffer);
}

int FormatFirstEthernetAddress(const _IP_ADAPTER_INFO* adapters, DeviceIdBuffer& buffer) {
  for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next) {
    if (adapter->Type == MIB_IF_TYPE_ETHERNET && adapter->AddressLength == 6) {
      uint8_t address[6];
      // Address is a longer array in IP_ADAPTER_INFO; copying six bytes gives the exact array type
      // FormatAdapterAddress takes.
      std::memcpy(address, adapter->Address, sizeof address);
      CopyToBuffer(FormatAdapterAddress(address), buffer);
      return 1;
    }
  }
  return 0;
}
