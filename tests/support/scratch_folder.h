// A scratch folder for one Windows test, below the temporary folder, removed with everything in
// it when the object goes. Paths are ANSI (GBK under the tests' locale), like the installer's.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/folders.h"
#include "framework/handle.h"

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    path_ = std::string(temp) + name + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++serial);
    RemoveTree(path_);
    ::CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The folder + "\" + relative.
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

  static void RemoveTree(const std::string& path) {
    // "" + "\*" would name the root of the current drive.
    if (path.empty()) return;
    WIN32_FIND_DATAA found;
    UniqueFind find(::FindFirstFileA((path + "\\*").c_str(), &found));
    if (find) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string child = path + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child);
        } else {
          ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
          ::DeleteFileA(child.c_str());
        }
      } while (::FindNextFileA(find.get(), &found));
    }
    find.reset();
    ::RemoveDirectoryA(path.c_str());
  }

 private:
  std::string path_;
};

// Writes bytes into a file, creating its folders. False when it cannot.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  MakeSureFolderPathExists(path);
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// A file's bytes, also while another program writes it (as a script following a log would
// read it); "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& path) {
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "<missing>";
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

inline bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders a test adds outside its scratch folder (to the prefix's C:, the user's shell folders),
// removed (last added first) when the test ends; a folder that was there before is never touched.
class AddedFolders {
 public:
  AddedFolders() = default;
  AddedFolders(const AddedFolders&) = delete;
  AddedFolders& operator=(const AddedFolders&) = delete;
  ~AddedFolders() {
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::RemoveDirectoryA(it->c_str());
  }
  // Call before the folder may appear; it is removed at the end if it was missing now.
  void WatchFor(const std::string& folder) {
    if (!FileExists(folder)) folders_.push_back(folder);
  }
  bool Create(const std::string& folder) {
    WatchFor(folder);
    return ::CreateDirectoryA(folder.c_str(), nullptr) || IsFolder(folder);
  }

 private:
  std::vector<std::string> folders_;
};

// Every file and folder below `folder`, relative to it, folders with a trailing "\", sorted: a
// whole tree in one comparison, so that a stray folder or file shows in the failure message.
inline std::vector<std::string> ListTree(const std::string& folder, const std::string& prefix = "") {
  std::vector<std::string> entries;
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return entries;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entries.push_back(prefix + name + "\\");
      const std::vector<std::string> below = ListTree(folder + "\\" + name, prefix + name + "\\");
      entries.insert(entries.end(), below.begin(), below.end());
    } else {
      entries.push_back(prefix + name);
    }
  } while (::FindNextFileA(find.get(), &found));
  std::sort(entries.begin(), entries.end());
  return entries;
}
