/*
 * Opens and renames files in places a standard user can change, going on only with the file that
 * was asked for. Both entry points open with the reparse flag, so a link at the name is opened
 * itself. RefusalFor then reads that handle's attributes, link count and final path and compares
 * them, through RefusalToWrite, with LongFullPath of the path asked for. Only after that check is
 * the file emptied or renamed, through the same handle.
 */
#include "files/safe_file.h"

#include <vector>

#include "files/safe_write_rules.h"
#include "framework/system_library.h"
#include "text/gbk_text.h"

std::string LongFullPath(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD fullLength = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // A result of sizeof full or more is the size the path would need, so a full path of MAX_PATH or
  // more gives "" rather than a cut one.
  if (fullLength == 0 || fullLength >= sizeof full) return std::string();
  // The temporary folder is often given in short names (C:\Users\ANNSMI~1\...).
  char longer[MAX_PATH] = {};
  const DWORD longLength = ::GetLongPathNameA(full, longer, sizeof longer);
  // Without a long form the full path is kept as it is.
  if (longLength == 0 || longLength >= sizeof longer) return full;
  return longer;
}

std::string FinalPathOf(HANDLE file) {
  using GetFinalPath = decltype(&::GetFinalPathNameByHandleA);
  // The function is looked up once, at run time; without it every final path is "", which
  // RefusalToWrite refuses.
  static const GetFinalPath getFinalPath = SystemFunction<GetFinalPath>("kernel32.dll", "GetFinalPathNameByHandleA");
  if (!getFinalPath) return std::string();
  std::vector<char> buffer(MAX_PATH + 8);
  DWORD length = getFinalPath(file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  // A return not below the buffer size is the size needed, so the buffer grows past it and the
  // call is made once more.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = getFinalPath(file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  }
  return length > 0 && length < buffer.size() ? std::string(buffer.data(), length) : std::string();
}

namespace {

std::string RefusalFor(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return "its kind is unknown";
  OpenedFile opened;
  opened.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  opened.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  opened.linkCount = information.nNumberOfLinks;
  opened.finalPath = FinalPathOf(file);
  return RefusalToWrite(opened, LongFullPath(path));
}

void Tell(std::string* refusal, const std::string& text) {
  if (refusal) *refusal = text;
}

}  // namespace

UniqueFile OpenFileSafely(const std::string& path, DWORD access, DWORD share, bool truncate, std::string* refusal) {
  // Never CREATE_ALWAYS: that would empty a linked file before it could be looked at.
  UniqueFile file(::CreateFileA(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    Tell(refusal, "it cannot be opened (error " + std::to_string(::GetLastError()) + ")");
    return file;
  }
  // The check comes before any emptying: OPEN_ALWAYS leaves an existing file's content, so a
  // refused file keeps what it holds.
  const std::string why = RefusalFor(file.get(), path);
  if (!why.empty()) {
    Tell(refusal, why);
    return UniqueFile();
  }
  // The fresh handle stands at position zero, so SetEndOfFile there empties the file.
  if (truncate && !::SetEndOfFile(file.get())) {
    Tell(refusal, "it cannot be emptied");
    return UniqueFile();
  }
  return file;
}

bool RenameFileSafely(const std::string& path, const std::string& newName) {
  UniqueFile file(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // DELETE access is what a rename by handle needs; the same refusal rules as for writing apply.
  if (!file || !RefusalFor(file.get(), path).empty()) return false;
  // The new name as a path of the system's own kind (\??\C:\...\new), in the folder where the
  // file really is: what a bare name means differs between implementations.
  const std::string final = FinalPathOf(file.get());
  const std::string longPrefix = "\\\\?\\";
  if (final.compare(0, longPrefix.size(), longPrefix) != 0) return false;
  const std::string ntPath = "\\??\\" + final.substr(longPrefix.size());
  const std::string target = ntPath.substr(0, ntPath.size() - FileNameOf(ntPath).size()) + newName;
  const int length = ::MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()), nullptr, 0);
  if (length <= 0) return false;
  // The structure ends in the name; room for its characters and a terminator after them.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + sizeof(WCHAR) * static_cast<size_t>(length));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  // FileNameLength counts bytes without the terminator; the zeroed vector supplies the terminator
  // after the name.
  rename->FileNameLength = static_cast<DWORD>(sizeof(WCHAR) * static_cast<size_t>(length));
  ::MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()), rename->FileName, length);
  return ::SetFileInformationByHandle(file.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}
