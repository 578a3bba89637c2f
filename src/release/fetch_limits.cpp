/*
 * Maps each kind of fetched release file to its byte limit: fixed bounds for the four release
 * files, and the listed size for a product file.
 */
#include "release/fetch_limits.h"

#include "release/job_list_format.h"
#include "release/release_record.h"

uint64_t FetchByteLimit(FetchedFile file, uint64_t listedSize) {
  switch (file) {
    case FetchedFile::ReleaseDescription: return kMaxReleaseDescriptionBytes;
    case FetchedFile::FileList: return kMaxJobListBytes;
    case FetchedFile::ReleaseText: return kMaxReleaseTextBytes;
    case FetchedFile::ReleaseSignature: return kReleaseSignatureBytes;
    case FetchedFile::ProductFile: return listedSize;
  }
  return 0;
}
