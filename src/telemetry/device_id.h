// The machine's device identifier sent with the statistics: the system volume's GUID as the mount
// manager records it, else the first Ethernet adapter's address, else empty.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct _IP_ADAPTER_INFO;

constexpr std::size_t kDeviceIdBufferSize = 260;
using DeviceIdBuffer = char[kDeviceIdBufferSize];

// Blocks briefly on the registry and the network adapter list; user-interface thread.
std::string GetDeviceId();

// Writes the system volume's 36-character GUID into buffer and returns 1. When no volume matches
// the system drive it returns GetAdapterAddressId's result instead; without a SystemDrive
// variable or a readable mount-manager key it returns 0 at once, without asking the adapters.
int GetSystemVolumeId(DeviceIdBuffer& buffer);

// 1 when mountedDevices holds "\DosDevices\<driveLetter>:" with exactly these data bytes.
int MatchesDriveLetter(HKEY mountedDevices, const BYTE* data, DWORD length, char driveLetter);

// Writes the first Ethernet adapter's address into buffer and returns 1; 0 when there is none.
int GetAdapterAddressId(DeviceIdBuffer& buffer);

// The walk behind GetAdapterAddressId over a list as GetAdaptersInfo returns it: the first
// adapter of type Ethernet with a 6-byte address.
int FormatFirstEthernetAddress(const _IP_ADAPTER_INFO* adapters, DeviceIdBuffer& buffer);
