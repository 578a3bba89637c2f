/*
 * Checks one file on disk against its list entry. The path length is checked first, then the
 * folders on the way are created and the file is opened exclusively. Its size is taken, and its
 * bytes are streamed through a reader into MD5 and, when the job has one, SHA-256. Any failure
 * along the way, thrown or returned, yields false.
 */
#include "release/file_digest.h"

#include <windows.h>

#include "files/folders.h"
#include "text/gbk_text.h"
#include "release/job_list_format.h"
#include "digest/stream_digests.h"
#include "framework/handle.h"

bool FileMatchesDigest(const std::string& path, const DownloadJob& job) {
  try {
    // Windows refuses such paths; refusing them here keeps that true wherever the program runs.
    if (!IsWithinMaxPath(path)) return false;
    MakeSureFolderPathExists(path);
    // Share mode 0 opens the file exclusively, so a file that another process holds open fails
    // here instead of being read while it may change.
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return false;
    const StreamReader read = [&file](unsigned char* buffer, size_t capacity, size_t& got) {
      DWORD bytesRead = 0;
      if (!::ReadFile(file.get(), buffer, static_cast<DWORD>(capacity), &bytesRead, nullptr)) return false;
      got = bytesRead;
      return true;
    };
    StreamDigests digests;
    // The size taken above tells DigestStream how many bytes the file holds; the SHA-256 is
    // computed only when the job carries one to compare against.
    if (!DigestStream(read, job.hasSha256, static_cast<uint64_t>(size.QuadPart), digests)) return false;
    return JobHasDigest(job, digests.md5) && (!job.hasSha256 || digests.sha256 == job.sha256);
  } catch (...) {
    return false;
  }
}
