/*
 * Windows side of the platform layer, working on UTF-16 names. GBK conversion uses code page 936
 * both ways and accepts a text only when it round-trips exactly. Case keys come from
 * CharUpperBuffW, arguments from the wide command line, and files are replaced with MoveFileExW.
 */
#include "platform_names.h"

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <memory>

namespace {

// The code page of the release's file list, whatever the publishing machine's own ANSI page is.
constexpr UINT kGbkCodePage = 936;

// Frees the argument array that CommandLineToArgvW allocates.
struct LocalFreeDeleter {
  void operator()(LPWSTR* p) const { ::LocalFree(p); }
};

// Checked both ways: a text only counts as GBK when it comes back unchanged.
bool WideToGbk(const std::wstring& wide, std::string& gbk) {
  // usedDefault becomes true when some character had no GBK form; WC_NO_BEST_FIT_CHARS keeps a
  // look-alike from being substituted silently.
  BOOL usedDefault = FALSE;
  // The first call only measures; the second writes into a buffer of that size.
  const int size = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &bytes[0],
                        size, nullptr, &usedDefault);
  const int backSize = ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  // Sized 0 when measuring failed, so no buffer of negative size is made before the check below.
  std::wstring back(static_cast<size_t>(backSize > 0 ? backSize : 0), L'\0');
  if (backSize <= 0 ||
      ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, &back[0], backSize) != backSize ||
      back != wide || usedDefault) {
    return false;
  }
  gbk = bytes;
  return true;
}

}  // namespace

bool ToGbkName(const std::filesystem::path& name, std::string& gbk) {
  // An empty name is refused here, while Utf8ToGbk takes an empty text as empty GBK.
  if (name.native().empty()) return false;
  return WideToGbk(name.native(), gbk);
}

bool Utf8ToGbk(const std::string& utf8, std::string& gbk) {
  gbk.clear();
  if (utf8.empty()) return true;
  // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail instead of turning into replacement characters.
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  return WideToGbk(wide, gbk);
}

std::string CaseFoldKey(const std::filesystem::path& relative) {
  std::wstring upper = relative.native();
  if (!upper.empty()) ::CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  // The key is the upper-cased path as UTF-8, the byte form the POSIX side also returns.
  return std::filesystem::path(upper).u8string();
}

std::filesystem::path ServedName(const std::filesystem::path& name, const std::string&) { return name; }

std::vector<std::filesystem::path> CommandLineArguments(int, char**) {
  // The wide command line: ANSI arguments would lose every character outside the ANSI page.
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreeDeleter> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::filesystem::path> result;
  // A null array gives no arguments; index 0 is the program.
  for (int i = 1; arguments && i < count; ++i) result.emplace_back(arguments.get()[i]);
  return result;
}

bool MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
