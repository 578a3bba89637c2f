/*
 * Parses the mount manager's value names by fixed prefixes and offsets, and formats adapter
 * addresses.
 */
#include "telemetry/device_id_rules.h"

#include <cstdio>

namespace {

constexpr std::string_view kVolumePrefix = "\\??\\Volume";
constexpr std::string_view kDriveLetterPrefix = "\\DosDevice";
constexpr std::size_t kGuidStart = 11;  // after "\??\Volume{"
constexpr std::size_t kGuidLength = 36;
constexpr std::size_t kDriveLetterIndex = 12;  // the X of "\DosDevices\X:"

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsVolumeValueName(std::string_view name) { return StartsWith(name, kVolumePrefix); }

std::string VolumeGuidOf(std::string_view volumeValueName) {
  if (volumeValueName.size() <= kGuidStart) return std::string();
  return std::string(volumeValueName.substr(kGuidStart, kGuidLength));
}

bool IsDriveLetterValueFor(std::string_view name, char driveLetter) {
  // In "\DosDevices\C:" the letter sits at index 12; the comparison is case-sensitive, so 'c' does
  // not match 'C'.
  return StartsWith(name, kDriveLetterPrefix) && name.size() > kDriveLetterIndex &&
         name[kDriveLetterIndex] == driveLetter;
}

std::string FormatAdapterAddress(const uint8_t (&address)[6]) {
  // Twelve digits plus the terminator.
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2],
                address[3], address[4], address[5]);
  return text;
}
