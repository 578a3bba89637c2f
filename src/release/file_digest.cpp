#include "release/file_digest.h"

#include <windows.h>

#include <vector>

#include "files/folders.h"
#include "text/gbk_text.h"
#include "release/job_list_format.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "framework/handle.h"

namespace {

constexpr DWORD kChunkSize = 64 * 1024;

}  // namespace

bool FileMatchesDigest(const std::string& path, const DownloadJob& job) {
  try {
    // Windows refuses such paths; refusing them here keeps that true wherever the program runs.
    if (!IsWithinMaxPath(path)) return false;
    MakeSureFolderPathExists(path);
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    std::vector<unsigned char> chunk(kChunkSize);
    Md5 md5;
    Sha256 sha256;
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file.get(), chunk.data(), kChunkSize, &got, nullptr)) return false;
      if (got == 0) break;
      md5.Update(chunk.data(), got);
      if (job.hasSha256) sha256.Update(chunk.data(), got);
    }
    return JobHasDigest(job, md5.Finish()) && (!job.hasSha256 || sha256.Finish() == job.sha256);
  } catch (...) {
    return false;
  }
}
