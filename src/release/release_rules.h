// Whether a signed release may be installed, apart from the signature check itself: the release
// description must name what update.ini and md5.txt name, and must not be older than the release
// already installed in the folder. Also the build's list of public keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "release/download_job.h"
#include "release/release_record.h"

// A P-256 public key: X then Y, 32 big-endian bytes each.
using ReleasePublicKey = std::array<uint8_t, 64>;

// The key setting: keys of 128 hex digits (either case) separated by commas, blanks around each
// ignored. False for an empty setting or any key that is not exactly such a key.
bool ParseReleasePublicKeys(const std::string& setting, std::vector<ReleasePublicKey>& keys);

enum class ReleaseVerdict {
  Accepted,
  Missing,          // release.txt or release.sig could not be fetched
  BadSignature,     // no listed key signed release.txt (or release.sig is not a signature)
  Malformed,        // signed, yet not a release description (see ParseReleaseRecord)
  ProductDiffers,   // signed for another product
  FolderDiffers,    // from update.ini's [Version] Folder
  VersionDiffers,   // from update.ini's [Version] Version
  FileListDiffers,  // paths, sizes or order differ from md5.txt's
  Downgrade,        // serial below the lowest this installer accepts (see ReleaseSerialFloor)
};

// Where a keyed installer records the highest serial it accepted on this machine, below
// HKEY_LOCAL_MACHINE for a machine-wide installation and HKEY_CURRENT_USER for a per-user one,
// as a REG_SZ decimal; the uninstaller removes the key with the uninstall entry.
constexpr char kReleaseSerialKey[] = "SOFTWARE\\Maroven\\Brenlo\\Release";
constexpr char kReleaseSerialValue[] = "Serial";

// The lowest serial a release may have here: the highest of the build's minimum (the serial
// current when the installer was built), the serial recorded in the registry and the one in the
// installation's version.ini. A record that is not a serial as release.txt writes it counts as
// missing, so a damaged or deleted record never lowers the floor below the build's minimum.
uint64_t ReleaseSerialFloor(uint64_t buildMinimum, const std::string& registryRecord,
                            const std::string& installedRecord);

// A short English name of the verdict, for logs and test messages.
const char* ReleaseVerdictName(ReleaseVerdict verdict);

// The checks after the signature: `product` this installer's product id, `folder` and `version`
// as read from update.ini, `jobs` as loaded from md5.txt, `serialFloor` from ReleaseSerialFloor.
// A serial equal to the floor is the same release again.
ReleaseVerdict CompareRelease(const ReleaseRecord& release, const std::string& product, const std::string& folder,
                              const std::string& version, const std::vector<const DownloadJob*>& jobs,
                              uint64_t serialFloor);
