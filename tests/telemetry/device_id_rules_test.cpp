/*
 * Tests the string rules behind the device identifier. Six adapter address bytes become hex
 * digits, MountedDevices value names are sorted into volume names and drive-letter names, and the
 * GUID is cut out of a volume name. Each function is pure, so plain literals are enough.
 */
#include "telemetry/device_id_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceIdRulesTest, AdapterAddressIsTwelveUpperCaseHexDigits) {
  const uint8_t hyperV[6] = {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03};
  EXPECT_EQ(FormatAdapterAddress(hyperV), "00155D010203");
  // Each byte becomes two upper-case digits, with a leading zero for bytes below 0x10, as 0x0a
  // gives 0A.
  const uint8_t high[6] = {0xAB, 0xcd, 0xEF, 0xff, 0x0a, 0x90};
  EXPECT_EQ(FormatAdapterAddress(high), "ABCDEFFF0A90");
}

TEST(DeviceIdRulesTest, VolumeNamesGiveTheirGuidAsStored) {
  const char name[] = "\\??\\Volume{abcdef00-1234-5678-9ABC-def012345678}";
  EXPECT_TRUE(IsVolumeValueName(name));
  // The GUID comes back without braces, with the letter case of the name kept.
  EXPECT_EQ(VolumeGuidOf(name), "abcdef00-1234-5678-9ABC-def012345678");
  // The prefix match is case-sensitive, and a name shorter than the prefix is rejected.
  EXPECT_FALSE(IsVolumeValueName("\\??\\volume{abcdef00-1234-5678-9ABC-def012345678}"));
  EXPECT_FALSE(IsVolumeValueName("\\DosDevices\\C:"));
  EXPECT_FALSE(IsVolumeValueName("\\??\\Volum"));
}

struct LetterCase {
  const char* name;
  char letter;
  bool matches;
};

const LetterCase kLetters[] = {
    {"\\DosDevices\\C:", 'C', true},
    {"\\DosDevices\\D:", 'C', false},
    {"\\DosDevices\\C:", 'c', false},
    {"\\DosDevices\\", 'C', false},
    {"\\??\\Volume{C}", 'C', false},
    {"#DosDevices\\C:", 'C', false},
};

TEST(DeviceIdRulesTest, DriveLetterEntries) {
  for (const LetterCase& c : kLetters) {
    EXPECT_EQ(IsDriveLetterValueFor(c.name, c.letter), c.matches) << c.name << " / " << c.letter;
  }
}

}  // namespace
