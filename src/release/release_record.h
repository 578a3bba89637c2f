// The text of release.txt, the signed description of one release, and release.sig beside it.
//
//   Product\t<product id>\r\n
//   Folder\t<release folder>\r\n
//   Version\t<version text, GBK>\r\n
//   Serial\t<decimal, 0 to 2^64-1>\r\n
//   <SHA-256, 64 lower-case hex digits>\t<size, decimal>\t<relative path, GBK>\r\n   (one per file)
//   Patches\t<SHA-256 of patches.txt>\t<its size, decimal>\r\n                (when the release offers patches)
//
// The file lines list every line of md5.txt, in its order. release.sig holds the ECDSA P-256
// signature of release.txt's bytes under SHA-256: r and s, 32 big-endian bytes each, 64 bytes
// and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "digest/sha256.h"

struct ReleaseFile {
  Sha256Digest sha256{};
  uint64_t size = 0;
  std::string relativePath;  // as in md5.txt: beginning with a backslash, GBK
};

struct ReleaseRecord {
  std::string product;  // the product the release belongs to: one key may sign for several
  std::string folder;
  std::string version;
  uint64_t serial = 0;
  std::vector<ReleaseFile> files;
  // patches.txt, when the release has one: the patches themselves need no line, since the file a
  // patch makes is checked against its own.
  bool hasPatchList = false;
  Sha256Digest patchListSha256{};
  uint64_t patchListSize = 0;
};

constexpr size_t kReleaseSignatureBytes = 64;
// The largest release.txt that is loaded: its lines carry what md5.txt's do with a longer digest,
// so twice the list's bound holds the release of any list that loads.
constexpr uint64_t kMaxReleaseTextBytes = 32u << 20;

std::string FormatReleaseRecord(const ReleaseRecord& record);

// A serial as release.txt writes it: decimal digits only, no leading zero, at most 2^64-1.
bool ParseReleaseSerial(const std::string& text, uint64_t& serial);

// Reads a release.txt strictly: the four heading lines in their order, then file lines and at
// most one Patches line after them, every line ended by CR LF, nothing else (no blank line, no
// blanks around fields). The paths must keep the publisher's name rules (see ListedPathsProblem).
// False, with `record` unchanged, for anything else.
// The text was signed by the publisher, so any deviation means it was not written by it.
bool ParseReleaseRecord(const std::string& text, ReleaseRecord& record);
