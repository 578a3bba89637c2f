// The text of patches.txt, the list of the patches a release offers from older releases' files to
// its own: one line per patch, ended by CR LF, in GBK,
//
//   "%08x%08x%08x%08x\t%08x%08x\t%08x%08x\t" + relative path
//
// with the source file's MD5 state words (as md5.txt writes them), the source's size and the
// patch's size (high and low words each), and the target's path as md5.txt lists it. Several
// lines may name one path, one per older file. The patch of a line lies in the release folder at
// PatchRelativePath(path, source digest); it turns the source into the file md5.txt lists for
// that path, and is checked by that file's digests, so the patch itself needs none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "digest/md5.h"

struct PatchEntry {
  Digest sourceDigest{};
  uint64_t sourceSize = 0;
  uint64_t patchSize = 0;
  std::string relativePath;  // the target's, beginning with a backslash, GBK
};

// The largest patches.txt that is loaded, like md5.txt's bound: a larger one comes from a broken
// or hostile server.
constexpr uint64_t kMaxPatchListBytes = 16u << 20;

std::string FormatPatchLine(const PatchEntry& entry);

// The entries of a list text. Lines that do not have exactly this form (four fields, every
// hexadecimal field of its full width, a safe relative path) are left out: a patch is only ever
// an offer, and the whole file stays the way to every file.
std::vector<PatchEntry> ParsePatchList(const std::string& text);

// Where a patch lies below the release folder: "\patches" + the target's path + "." + the source's
// MD5 in its 32 hex digits (RFC 1321 order) + ".vcdiff". A name of its own for every source, so
// patches from several older releases lie side by side.
std::string PatchRelativePath(const std::string& targetPath, const Digest& sourceDigest);

// The entry that offers a patch for `relativePath` (compared byte for byte) from a source of this
// digest and size, or null.
const PatchEntry* FindPatch(const std::vector<PatchEntry>& entries, const std::string& relativePath,
                            const Digest& sourceDigest, uint64_t sourceSize);
