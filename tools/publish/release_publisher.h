// Writes a release tree for the download server from a product folder:
//
//   <release root>/update.ini            [Version] Folder=<folder>, Version=<version>, and
//                                        Patches=1 when the release offers patches
//   <release root>/<folder>/md5.txt      one line per product file (see job_list_format.h)
//   <release root>/<folder>/...          the product's files, by their paths in the list
//   <release root>/<folder>/release.txt  with a signing key: the signed description (release_record.h)
//   <release root>/<folder>/release.sig  and its signature
//   <release root>/<folder>/....gz       compressed copies where they pay (see gzip_copy.h)
//   <release root>/<folder>/patches.txt  with --patch-from: patches from older releases' files
//   <release root>/<folder>/patches/...  and the patches (see patch_publisher.h)
//
// A published release folder is never changed afterwards: an installer in the middle of a
// download keeps seeing one consistent release. The new folder is written under a temporary
// name and renamed into place, and only then is update.ini replaced (also by a rename), so a
// reader never sees a half-written release or an update.ini naming a missing folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ReleaseRequest {
  std::filesystem::path productFolder;
  std::filesystem::path releaseRoot;  // served as the update base path, e.g. /zentrix/update
  std::string folder;                 // the new release folder's name
  std::string version;                // the release's version text
  bool compress = true;               // write compressed copies (when this build can)
};

// How a release is signed; the default is an unsigned release.
struct ReleaseSigning {
  std::filesystem::path keyFile;      // empty: unsigned
  uint64_t serial = 0;                // used when hasSerial
  bool hasSerial = false;             // otherwise the publishing time in seconds since 1970
  // The product the release is signed for (release.txt's Product line); installers of another
  // product refuse it.
  std::string product = kDefaultProduct;
  // Installers refuse a release below the highest serial they accepted, so a serial that does
  // not grow past the one of the release update.ini names would strand them; only this allows it.
  bool allowLowerSerial = false;
  static const char* const kDefaultProduct;
};

struct PublishOutcome {
  bool published = false;
  std::string error;                  // why nothing was published
  std::vector<std::string> warnings;  // published all the same
  size_t fileCount = 0;
  uint64_t serial = 0;                // of a signed release
  size_t compressedCount = 0;         // compressed copies written, md5.txt's included
  size_t patchCount = 0;              // patches written (with --patch-from)
  uint64_t patchBytes = 0;            // their sizes added up
};

// Refuses, writing nothing, when: the folder name is not a plain name of letters, digits, ".",
// "_" and "-"; the version cannot be read back unchanged from update.ini (see VersionProblem); the
// product folder is missing or holds no file; a file or folder name cannot be installed on
// Windows (see NameProblem), has no GBK form or cannot be carried by the list; two paths differ
// only in letter case; a path below the install folder has more than 259 bytes in GBK; the
// product folder holds a symbolic link (it would publish a file from outside the folder); the
// release folder exists; a signing key cannot be read or this build cannot sign; patches are
// asked for and cannot be made (see CheckPatchSources); a signed
// release's serial is not higher than the serial of the signed release update.ini names (read
// from its release.txt), unless allowLowerSerial. The version is
// written to update.ini in GBK.
// `patchFrom` names older release folders to offer patches from (see patch_publisher.h); empty:
// no patches.
PublishOutcome PublishRelease(const ReleaseRequest& request, const ReleaseSigning& signing = ReleaseSigning(),
                              const std::vector<std::filesystem::path>& patchFrom = {});
