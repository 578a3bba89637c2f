// The patches a release offers from the files of older releases (`--patch-from`): for every file
// whose path an older release lists with another digest, the patch from that older file to the
// new one, kept only when it is smaller than half of what the whole file costs on the wire (its
// compressed copy, or the file itself when it has none). The patches lie below "\patches" in the
// release folder (see patch_list_format.h), with compressed copies where they pay, and
// patches.txt lists them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/sha256.h"

// A file of the new release as it was written into the release folder.
struct PublishedFile {
  std::string listPath;                  // as md5.txt lists it
  std::filesystem::path servedRelative;  // below the release folder
  Digest digest{};
  uint64_t size = 0;
};

struct PatchesWritten {
  size_t patchCount = 0;
  size_t compressedCount = 0;  // compressed copies of patches and of patches.txt
  uint64_t patchBytes = 0;     // the patches' own sizes, added up
  bool listWritten = false;    // patches.txt exists (it does when there is a patch)
  Sha256Digest listSha256{};
  uint64_t listSize = 0;
};

// What must hold before anything is written: this build can make patches, each older release
// folder holds an md5.txt, and no product path lies in the patches' folder.
bool CheckPatchSources(const std::vector<std::filesystem::path>& olderReleases,
                       const std::vector<std::string>& listPaths, std::string& error);

// Writes the patches and patches.txt into the release folder being written (`staging`), whose
// files and compressed copies are in place already. An older file is used only when its bytes
// still match its release's md5.txt. False, with `error` saying why, when a file could not be
// read or written or the encoder failed.
bool WritePatches(const std::vector<std::filesystem::path>& olderReleases, const std::vector<PublishedFile>& files,
                  const std::filesystem::path& staging, bool compress, PatchesWritten& written, std::string& error);
