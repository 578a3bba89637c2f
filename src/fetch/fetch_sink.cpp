#include "fetch/fetch_sink.h"

#include <windows.h>

#include <vector>

#include "files/folders.h"
#include "text/gbk_text.h"

namespace {

constexpr DWORD kPrefixReadSize = 64 * 1024;

bool SetEnd(HANDLE file, uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

}  // namespace

FetchSink::FetchSink(const std::string& path, Md5* md5, bool keepContent, Sha256* sha256)
    : md5_(md5), sha256_(sha256) {
  // Windows refuses such paths; refusing them here keeps that true wherever the program runs.
  if (!IsWithinMaxPath(path)) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
    return;
  }
  MakeSureFolderPathExists(path);
  // Read access too: a continued file's first bytes are hashed from the disk.
  file_.reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            keepContent ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) Failed();
}

bool FetchSink::Failed() {
  const DWORD code = ::GetLastError();
  // A short write that reports no error is what a full disk does to some file systems.
  error_ = code != 0 ? code : ERROR_DISK_FULL;
  return false;
}

bool FetchSink::Begin(BodyPlacement placement, uint64_t resumeFrom) {
  if (placement != BodyPlacement::Append) {
    if (md5_) *md5_ = Md5();
    if (sha256_) *sha256_ = Sha256();
    return SetEnd(file_.get(), 0) || Failed();
  }
  std::vector<char> buffer(kPrefixReadSize);
  uint64_t hashed = 0;
  while (hashed < resumeFrom) {
    const uint64_t left = resumeFrom - hashed;
    const DWORD want = left < kPrefixReadSize ? static_cast<DWORD>(left) : kPrefixReadSize;
    DWORD got = 0;
    if (!::ReadFile(file_.get(), buffer.data(), want, &got, nullptr) || got == 0) return Failed();
    if (md5_) md5_->Update(buffer.data(), got);
    if (sha256_) sha256_->Update(buffer.data(), got);
    hashed += got;
  }
  // Whatever lies beyond the continued range is not part of the file.
  return SetEnd(file_.get(), resumeFrom) || Failed();
}

bool FetchSink::Write(const char* data, uint32_t size) {
  DWORD written = 0;
  if (!::WriteFile(file_.get(), data, size, &written, nullptr)) return Failed();
  if (written != size) {
    ::SetLastError(ERROR_DISK_FULL);
    return Failed();
  }
  if (md5_) md5_->Update(data, size);
  if (sha256_) sha256_->Update(data, size);
  return true;
}
