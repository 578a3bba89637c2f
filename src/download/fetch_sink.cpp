#include "download/fetch_sink.h"

#include <windows.h>

#include "download/folders.h"
#include "download/gbk_text.h"

FetchSink::FetchSink(const std::string& path, Md5* md5) : md5_(md5) {
  // Windows refuses such paths; refusing them here keeps that true wherever the program runs.
  if (!IsWithinMaxPath(path)) return;
  MakeSureFolderPathExists(path);
  file_.reset(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool FetchSink::Write(const char* data, uint32_t size) {
  DWORD written = 0;
  if (!::WriteFile(file_.get(), data, size, &written, nullptr) || written != size) return false;
  if (md5_) md5_->Update(data, size);
  return true;
}
