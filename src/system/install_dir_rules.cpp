#include "system/install_dir_rules.h"

#include "text/gbk_text.h"

const char* ProgramFilesVariable(int windowsBits) {
  return windowsBits == 32 ? "ProgramFiles" : "ProgramFiles(x86)";
}

std::string CutAtLastBackslash(const std::string& path) {
  std::size_t cut = std::string::npos;
  for (std::size_t i = 0; i < path.size(); i = NextGbkChar(path, i)) {
    if (path[i] == '\\') cut = i;
  }
  return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string MachineWideCandidate(const std::string& programFiles) {
  return CutAtLastBackslash(programFiles) + kProductSubPath;
}

std::string ProbeFileFor(const std::string& candidate) { return candidate + "tempqwer.tmp"; }

std::string InstallFolderForChoice(const std::string& chosen) {
  // Only a backslash that is a character of its own ends a drive root; the trail byte of a
  // character such as 乗 (81 5C) does not.
  size_t last = std::string::npos;
  for (size_t i = 0; i < chosen.size(); i = NextGbkChar(chosen, i)) last = i;
  const bool endsInSeparator = last != std::string::npos && chosen[last] == '\\';
  return chosen + (endsInSeparator ? "Maroven\\Tolvar" : "\\Tolvar");
}
