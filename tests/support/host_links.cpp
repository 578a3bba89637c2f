#include "support/host_links.h"

#include <windows.h>

#include <algorithm>

#include "framework/handle.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kHostLinkTimeoutMs = 60000;

std::wstring Widen(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(wide.size() - 1);
  return wide;
}

// Starts a program of the host: Wine runs a Linux program that CreateProcess is given. Its
// handle cannot be waited for, so the caller waits for what it does.
bool StartHostProgram(const std::wstring& program, const std::wstring& arguments) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return false;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return true;
}

// The host's path of a Windows path under Wine, quoted; "" on Windows.
std::wstring QuotedHostPath(const std::string& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return std::wstring();
  char* name = unixName(Widen(path).c_str());
  if (!name) return std::wstring();
  std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, name, -1, &wide[0], static_cast<int>(wide.size()));
  ::HeapFree(::GetProcessHeap(), 0, name);
  wide.resize(wide.size() - 1);
  return L"\"" + wide + L"\"";
}

// The data of a mount point (junction) reparse point, as the file system takes it.
struct MountPointData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  wchar_t names[2 * MAX_PATH + 8];
};

// Wine makes no links of its own, but shows a symbolic link of the host to a folder as Windows
// shows a junction, a folder with FILE_ATTRIBUTE_REPARSE_POINT; one to a file it shows as that
// file.
bool MakeHostLink(const std::string& link, const std::string& target) {
  const std::wstring hostTarget = QuotedHostPath(target);
  const std::wstring hostLink = QuotedHostPath(link);
  return !hostTarget.empty() && !hostLink.empty() &&
         StartHostProgram(L"Z:\\bin\\ln", L"-s " + hostTarget + L" " + hostLink) &&
         WaitUntil([&] { return FileExists(link); }, kHostLinkTimeoutMs);
}

}  // namespace

bool IsLink(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction at `link` (a new folder) to the folder `target`; under Wine a host link.
bool MakeJunction(const std::string& link, const std::string& target) {
  if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + Widen(target);
  const std::wstring print = Widen(target);
  MountPointData data{};
  data.tag = IO_REPARSE_TAG_MOUNT_POINT;
  data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(wchar_t));
  data.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::copy(substitute.begin(), substitute.end(), data.names);
  std::copy(print.begin(), print.end(), data.names + substitute.size() + 1);
  data.dataLength = static_cast<WORD>(4 * sizeof(WORD) + data.printOffset + data.printLength + sizeof(wchar_t));
  UniqueFile folder(::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD returned = 0;
  if (folder && ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, &data, data.dataLength + 8, nullptr, 0,
                                  &returned, nullptr))
    return true;
  folder.reset();
  ::RemoveDirectoryA(link.c_str());
  return MakeHostLink(link, target) && IsLink(link);
}

// A symbolic link to a file (Windows lets administrators make them); under Wine a host link.
bool MakeFileLink(const std::string& link, const std::string& target) {
  if (::CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) && IsLink(link)) return true;
  return MakeHostLink(link, target);
}

// Removes the link itself, never what it points to.
void RemoveLink(const std::string& link) {
  if (!FileExists(link) || ::RemoveDirectoryA(link.c_str()) || ::DeleteFileA(link.c_str())) return;
  const std::wstring hostLink = QuotedHostPath(link);
  if (!hostLink.empty() && StartHostProgram(L"Z:\\bin\\rm", L"-f " + hostLink))
    WaitUntil([&] { return !FileExists(link); }, kHostLinkTimeoutMs);
}

