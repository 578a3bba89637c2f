/*
 * PlantedLibraries copies every DLL of the build's markers folder into each given folder and
 * deletes the marker's ".loaded" record there first. Loads then turns each line of the records
 * written since into "<marker path> loaded by <program>", and the destructor removes copies and
 * records again. NativeFirstLoading sets "native,builtin" for each given name under the per-user
 * DllOverrides key and keeps what each value held before. Its destructor writes those values back,
 * or deletes the ones that were absent. Both must be built before the programs under test start.
 */
#include "e2e/planted_libraries.h"

#include <windows.h>

#include "framework/handle.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr char kOverridesKey[] = "Software\\Wine\\DllOverrides";
constexpr char kNativeFirst[] = "native,builtin";
constexpr char kRecordSuffix[] = ".loaded";

// Names of the files matching *.dll there, each with its last four characters cut: "iphlpapi.dll"
// gives "iphlpapi". Empty when the folder is missing or holds no DLL.
std::vector<std::string> MarkerNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((BinaryDir() + "\\markers\\*.dll").c_str(), &found));
  if (!find) return names;
  do {
    const std::string file = found.cFileName;
    names.push_back(file.substr(0, file.size() - 4));
  } while (::FindNextFileA(find.get(), &found));
  return names;
}

// Loads recorded in `record`: one program path a line.
void AppendLoads(const std::string& marker, const std::string& record, std::string& loads) {
  size_t start = 0;
  while (start < record.size()) {
    // Lines end in CRLF, the last one may lack it, and empty lines add nothing:
    // "a.exe\r\n\r\nb.exe" gives two loads. Stepping two past the record's end ends the loop.
    size_t end = record.find("\r\n", start);
    if (end == std::string::npos) end = record.size();
    if (end > start) loads += marker + " loaded by " + record.substr(start, end - start) + "\n";
    start = end + 2;
  }
}

}  // namespace

PlantedLibraries::PlantedLibraries(std::vector<std::string> folders)
    : folders_(std::move(folders)), names_(MarkerNames()) {
  planted_ = !names_.empty();
  for (const std::string& folder : folders_) {
    for (const std::string& name : names_) {
      // A record left by an earlier run is deleted first, so Loads reports only what loaded after
      // this constructor.
      const std::string target = folder + "\\" + name + ".dll";
      ::DeleteFileA((target + kRecordSuffix).c_str());
      // CopyFileA stands before the && so a failed copy does not skip the later ones; FALSE
      // overwrites a copy left by an earlier run.
      planted_ = ::CopyFileA((BinaryDir() + "\\markers\\" + name + ".dll").c_str(), target.c_str(), FALSE) && planted_;
    }
  }
}

PlantedLibraries::~PlantedLibraries() {
  for (const std::string& folder : folders_) {
    for (const std::string& name : names_) {
      const std::string target = folder + "\\" + name + ".dll";
      ::DeleteFileA(target.c_str());
      ::DeleteFileA((target + kRecordSuffix).c_str());
    }
  }
}

std::string PlantedLibraries::Loads() const {
  std::string loads;
  for (const std::string& folder : folders_) {
    for (const std::string& name : names_) {
      const std::string marker = folder + "\\" + name + ".dll";
      const std::string record = marker + kRecordSuffix;
      if (FileExists(record)) AppendLoads(marker, ReadBytes(record), loads);
    }
  }
  return loads;
}

NativeFirstLoading::NativeFirstLoading(const std::vector<std::string>& names) {
  HKEY created = nullptr;
  // On failure active_ stays false and earlier_ stays empty, so the destructor changes nothing.
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, kOverridesKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
    return;
  UniqueRegKey key(created);
  active_ = true;
  for (const std::string& name : names) {
    char value[256] = {};
    DWORD size = sizeof value - 1;
    const bool existed =
        ::RegGetValueA(key.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS;
    earlier_.push_back({name, existed, value});
    // sizeof kNativeFirst counts the terminating zero that REG_SZ data carries; one failed write
    // leaves active_ false, but later names are still written.
    active_ = ::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                               sizeof kNativeFirst) == ERROR_SUCCESS &&
              active_;
  }
}

NativeFirstLoading::~NativeFirstLoading() {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kOverridesKey, 0, KEY_WRITE, &opened) != ERROR_SUCCESS) return;
  UniqueRegKey key(opened);
  for (const Earlier& earlier : earlier_) {
    if (earlier.existed) {
      ::RegSetValueExA(key.get(), earlier.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier.value.c_str()),
                       static_cast<DWORD>(earlier.value.size() + 1));
    } else {
      ::RegDeleteValueA(key.get(), earlier.name.c_str());
    }
  }
}
