/*
 * Keeps a partial download's resume record in a sidecar file. Loading reads at most
 * kLargestSidecar bytes in one read and takes the offset from the partial file's current size.
 * Saving replaces the sidecar's whole text, and dropping deletes it. Every failure ends quietly,
 * in an empty record or an unwritten sidecar.
 */
#include "fetch/resume_sidecar.h"

#include <windows.h>

#include "framework/handle.h"

namespace {

constexpr DWORD kLargestSidecar = 16 * 1024;

}  // namespace

ResumeRecord LoadResumeRecord(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA partial;
  // The partial file is asked about first: without it there is nothing to resume, and its size
  // becomes the offset below.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &partial)) return ResumeRecord();
  UniqueFile sidecar(::CreateFileA(ResumeSidecarPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!sidecar) return ResumeRecord();
  std::string text(kLargestSidecar, '\0');
  DWORD got = 0;
  if (!::ReadFile(sidecar.get(), &text[0], kLargestSidecar, &got, nullptr)) return ResumeRecord();
  text.resize(got);
  ResumeRecord record;
  if (!ParseResumeSidecar(text, record)) return ResumeRecord();
  // The two size halves are joined, so a high part of 1 and a low part of 5 give 4294967301 bytes.
  record.offset = (static_cast<uint64_t>(partial.nFileSizeHigh) << 32) | partial.nFileSizeLow;
  return record;
}

void SaveResumeRecord(const std::string& path, const ResumeRecord& record) {
  const std::string text = FormatResumeSidecar(record);
  UniqueFile sidecar(::CreateFileA(ResumeSidecarPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (sidecar) ::WriteFile(sidecar.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void DropResumeRecord(const std::string& path) { ::DeleteFileA(ResumeSidecarPath(path).c_str()); }
