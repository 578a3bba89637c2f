// How many bytes each file of a release may have when it is fetched. An installer running as
// administrator must not let a server, or whoever sits on the path, fill the system drive: every
// fetch stops as soon as its body passes its limit (after decoding, for a compressed answer).
#pragma once

#include <cstdint>

enum class FetchedFile {
  ReleaseDescription,  // update.ini: two short values
  FileList,            // md5.txt
  ReleaseText,         // release.txt: md5.txt's lines with longer digests and decimal sizes
  ReleaseSignature,    // release.sig
  ProductFile,         // a file of the list: exactly its listed size
};

constexpr uint64_t kMaxReleaseDescriptionBytes = 64u << 10;

// The limit for one fetch; `listedSize` is the product file's size in md5.txt (others ignore it).
uint64_t FetchByteLimit(FetchedFile file, uint64_t listedSize = 0);
