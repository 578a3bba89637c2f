// The table of patches the reference encoder made for the run (make_patch_cases.sh), read back
// for the decoder's tests and the fuzz target.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct PatchCase {
  std::string name;
  std::vector<uint8_t> source;
  std::vector<uint8_t> target;
  std::vector<uint8_t> patch;
};

inline std::string PatchCasesFolder() {
  const char* value = std::getenv("INSTALLER_TEST_PATCH_CASES");
  std::string folder = value ? value : "";
#ifdef _WIN32
  // ctest hands over a Linux path; Wine shows the Linux root as drive Z:.
  if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
  return folder;
}

inline std::vector<uint8_t> ReadCaseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when the folder is missing: the caller's test then fails on that.
inline std::vector<PatchCase> LoadPatchCases() {
  const std::string folder = PatchCasesFolder();
  std::vector<PatchCase> cases;
  std::ifstream names(folder + "/cases.txt");
  for (std::string name; std::getline(names, name);) {
    if (name.empty()) continue;
    cases.push_back({name, ReadCaseFile(folder + "/" + name + ".old"), ReadCaseFile(folder + "/" + name + ".new"),
                     ReadCaseFile(folder + "/" + name + ".vcdiff")});
  }
  return cases;
}
