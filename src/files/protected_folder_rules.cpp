#include "files/protected_folder_rules.h"

#include "files/safe_write_rules.h"
#include "text/gbk_text.h"

FolderUse DecideFolderUse(const FoundFolder& found, const std::string& askedPath) {
  if (!found.exists) return FolderUse::kCreate;
  if (!found.folder || found.reparsePoint || found.finalPath.empty()) return FolderUse::kRefuse;
  // A linked folder on the way shows only in where the folder really is.
  std::string asked = askedPath;
  while (asked.size() > 3 && FileNameOf(asked).empty()) asked.pop_back();
  return FoldAsciiCase(WithoutLongPathPrefix(found.finalPath)) == FoldAsciiCase(asked) ? FolderUse::kTakeOver
                                                                                      : FolderUse::kRefuse;
}
