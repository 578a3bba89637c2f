/*
 * Compares what the system says about an opened file with the path that was asked for, and returns
 * the first reason found to refuse writing it.
 */
#include "files/safe_write_rules.h"

#include "text/gbk_text.h"

namespace {

constexpr char kLongUncPrefix[] = "\\\\?\\UNC\\";
constexpr char kLongPrefix[] = "\\\\?\\";

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::string(prefix).size(), prefix) == 0; }

}  // namespace

std::string WithoutLongPathPrefix(const std::string& finalPath) {
  // sizeof minus one is the prefix's length without its terminator.
  if (StartsWith(finalPath, kLongUncPrefix)) return "\\\\" + finalPath.substr(sizeof kLongUncPrefix - 1);
  if (StartsWith(finalPath, kLongPrefix)) return finalPath.substr(sizeof kLongPrefix - 1);
  return finalPath;
}

std::string RefusalToWrite(const OpenedFile& file, const std::string& askedPath) {
  if (file.reparsePoint) return "it is a link";
  if (file.folder) return "it is a folder";
  // More than one name means a hard link, whose other name may be a file of the system; a count of
  // 0 is refused as well.
  if (file.linkCount != 1) return "it has " + std::to_string(file.linkCount) + " names";
  if (file.finalPath.empty()) return "its final path is unknown";
  if (FoldAsciiCase(WithoutLongPathPrefix(file.finalPath)) != FoldAsciiCase(askedPath))
    return "it lies at " + WithoutLongPathPrefix(file.finalPath);
  return std::string();
}
