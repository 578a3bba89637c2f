#include "files/folder_path_rules.h"

#include "text/gbk_text.h"

namespace {

bool IsDriveName(const std::string& part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// How many leading parts name a root rather than a folder to create.
size_t RootPartCount(const std::vector<std::string>& parts) {
  // "\\server\share\...": two empty parts, then the server and the share.
  if (parts.size() > 2 && parts[0].empty() && parts[1].empty()) return 4;
  if (IsDriveName(parts[0])) return 1;
  return 0;
}

}  // namespace

std::vector<std::string> FoldersToCreate(const std::string& path) {
  const std::vector<std::string> parts = SplitGbkPath(path);
  const size_t rootParts = RootPartCount(parts);
  std::vector<std::string> folders;
  // Each separator is one byte, so a part ends where the lengths before it add up to.
  size_t end = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    end += parts[i].size();
    if (i >= rootParts && !parts[i].empty()) folders.push_back(path.substr(0, end));
    ++end;
  }
  return folders;
}
