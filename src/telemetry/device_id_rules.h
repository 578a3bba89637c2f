// How the mount manager's value names and an adapter address become the device identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "\??\Volume{GUID}": a volume entry (the prefix is compared case-sensitively).
bool IsVolumeValueName(std::string_view name);

// The 36 characters after "\??\Volume{", letters as stored.
std::string VolumeGuidOf(std::string_view volumeValueName);

// "\DosDevices\X:" for the given drive letter X.
bool IsDriveLetterValueFor(std::string_view name, char driveLetter);

// Six address bytes as twelve upper-case hexadecimal digits: 00-15-5D-01-02-03 -> 00155D010203.
std::string FormatAdapterAddress(const uint8_t (&address)[6]);
