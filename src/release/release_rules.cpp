/*
 * Applies the rules on a signed release apart from the signature itself. The key setting is split
 * into P-256 keys. The serial floor is the highest of the build's minimum and the serials in two
 * records. CompareRelease then checks a verified release against update.ini's values, the loaded
 * jobs and that floor, and returns the first difference as a verdict. ReleaseVerdictName turns a
 * verdict into text for logs.
 */
#include "release/release_rules.h"

#include "text/gbk_text.h"
#include "text/hex_text.h"

bool ParseReleasePublicKeys(const std::string& setting, std::vector<ReleasePublicKey>& keys) {
  std::vector<ReleasePublicKey> parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = setting.find(',', start);
    // Each comma-separated piece is trimmed and must decode to exactly the key's 64 bytes.
    const std::string hex = TrimWhiteSpace(setting.substr(start, comma == std::string::npos ? comma : comma - start));
    ReleasePublicKey key{};
    if (!BytesFromHex(hex, key.data(), key.size())) return false;
    parsed.push_back(key);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // `keys` is replaced only when every piece decoded, and is left as it was otherwise.
  keys = std::move(parsed);
  return true;
}

const char* ReleaseVerdictName(ReleaseVerdict verdict) {
  switch (verdict) {
    case ReleaseVerdict::Accepted: return "accepted";
    case ReleaseVerdict::Missing: return "release.txt or release.sig missing";
    case ReleaseVerdict::BadSignature: return "signature does not verify";
    case ReleaseVerdict::Malformed: return "release.txt malformed";
    case ReleaseVerdict::ProductDiffers: return "signed for another product";
    case ReleaseVerdict::FolderDiffers: return "folder differs from update.ini";
    case ReleaseVerdict::VersionDiffers: return "version differs from update.ini";
    case ReleaseVerdict::FileListDiffers: return "file list differs from md5.txt";
    case ReleaseVerdict::Downgrade: return "serial below the lowest accepted";
  }
  // Reached only for a value that matches none of the enumerators.
  return "unknown";
}

uint64_t ReleaseSerialFloor(uint64_t buildMinimum, const std::string& registryRecord,
                            const std::string& installedRecord) {
  uint64_t floor = buildMinimum;
  for (const std::string& record : {registryRecord, installedRecord}) {
    uint64_t serial = 0;
    // A record that fails ParseReleaseSerial is skipped: with a minimum of 5, a registry "7" and
    // an installed "007", the floor is 7, because "007" has a leading zero.
    if (ParseReleaseSerial(record, serial) && serial > floor) floor = serial;
  }
  return floor;
}

ReleaseVerdict CompareRelease(const ReleaseRecord& release, const std::string& product, const std::string& folder,
                              const std::string& version, const std::vector<const DownloadJob*>& jobs,
                              uint64_t serialFloor) {
  // The checks run in a fixed order and the first mismatch decides the verdict, so a release that
  // differs in both its list and its serial reports FileListDiffers.
  if (release.product != product) return ReleaseVerdict::ProductDiffers;
  if (release.folder != folder) return ReleaseVerdict::FolderDiffers;
  if (release.version != version) return ReleaseVerdict::VersionDiffers;
  if (release.files.size() != jobs.size()) return ReleaseVerdict::FileListDiffers;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The paths are compared byte for byte and position by position, so the same files in another
    // order also differ.
    if (release.files[i].relativePath != jobs[i]->relativePath || release.files[i].size != jobs[i]->size()) {
      return ReleaseVerdict::FileListDiffers;
    }
  }
  // Only a serial below the floor is refused; a serial equal to it passes.
  if (release.serial < serialFloor) return ReleaseVerdict::Downgrade;
  return ReleaseVerdict::Accepted;
}
