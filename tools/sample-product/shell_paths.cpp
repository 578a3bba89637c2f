/*
 * Wraps three shell calls for the uninstaller's ANSI paths: a shell folder's path, ANSI text in
 * UTF-16, and a shortcut's stored target. Each returns an empty string on any failure.
 */
#include "shell_paths.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "framework/com_ptr.h"

std::string ShellFolderPath(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::string();
  return path;
}

std::wstring AnsiToWide(const std::string& text) {
  // With -1 as the length, the count includes the terminating null, so the resize below drops it;
  // for example, "ab" gives 3, then 2.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

std::string ReadLinkTarget(const std::string& linkPath) {
  ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.put()))))
    return std::string();
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) return std::string();
  // IPersistFile::Load takes only a wide path, hence the conversion; GetPath then answers from the
  // link as loaded.
  if (FAILED(file->Load(AnsiToWide(linkPath).c_str(), STGM_READ))) return std::string();
  char target[MAX_PATH] = {};
  // SLGP_RAWPATH returns the target as stored, without expanding environment strings.
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return std::string();
  return target;
}
