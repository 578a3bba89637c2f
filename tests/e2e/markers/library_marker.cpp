// A marker library for the loading test: a stand-in for a system library of the same name that
// someone placed beside a program. When a process loads it, it appends that program's path to
// "<its own path>.loaded", and then it behaves as the real one: every export forwards to the
// system folder's copy (see marker_exports.sh), which it also loads at once, so that what the
// real library does as it loads (the rich edit library registers its window classes) happens
// too. A program that loads a marker thus goes on working, and the record shows it.
//
// Built without the C runtime: nothing but kernel32 may run inside the loader lock.
#include <windows.h>

namespace {

// Appends `text` to the file, creating it; loads from several processes may meet.
void Append(const char* path, const char* text, DWORD length) {
  const HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, text, length, &written, nullptr);
  ::CloseHandle(file);
}

void RecordLoad(HINSTANCE self) {
  char record[MAX_PATH + 8];
  const DWORD length = ::GetModuleFileNameA(self, record, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  ::lstrcpyA(record + length, ".loaded");
  char program[MAX_PATH + 2];
  DWORD programLength = ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (programLength >= MAX_PATH) programLength = 0;
  program[programLength++] = '\r';
  program[programLength++] = '\n';
  Append(record, program, programLength);
}

void LoadRealLibrary(HINSTANCE self) {
  char own[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(self, own, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const char* name = own;
  for (const char* p = own; *p; ++p) {
    if (*p == '\\') name = p + 1;
  }
  char real[MAX_PATH * 2];
  const UINT folderLength = ::GetSystemDirectoryA(real, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH) return;
  real[folderLength] = '\\';
  ::lstrcpyA(real + folderLength + 1, name);
  ::LoadLibraryA(real);
}

}  // namespace

extern "C" BOOL WINAPI MarkerMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    RecordLoad(self);
    LoadRealLibrary(self);
  }
  return TRUE;
}
