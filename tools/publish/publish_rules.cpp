/*
 * Checks a version text against what update.ini can carry and read back, and decides whether a
 * compressed copy is worth serving.
 */
#include "publish_rules.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string VersionProblem(const std::string& version, bool gbkKnown, const std::string& gbk) {
  if (version.empty()) return "is empty";
  // The three-argument constructor keeps the NUL in the search set; built from a C string alone it
  // would stop before it.
  if (version.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return "holds a line break or NUL";
  if (IsBlank(version.front()) || IsBlank(version.back())) return "has blanks at its ends, which readers trim";
  // The profile functions take the quotes off a quoted value.
  if (version.size() >= 2 && (version.front() == '"' || version.front() == '\'') && version.back() == version.front()) {
    return "is enclosed in quotation marks, which readers take off";
  }
  if (!gbkKnown) return "holds a character that GBK cannot hold";
  if (gbk.size() > kMaxVersionBytes) {
    return "has " + std::to_string(gbk.size()) + " bytes in GBK; at most " + std::to_string(kMaxVersionBytes) +
           " are read back";
  }
  return std::string();
}

bool IsCompressionWorthwhile(uint64_t size, uint64_t compressedSize) {
  if (compressedSize >= size) return false;
  const uint64_t saved = size - compressedSize;
  // size / 20 rounded up is 5 %: 30000 bytes must save 1500, 30001 bytes 1501; for 10000 bytes 5 %
  // is 500, so the 1024 floor decides.
  return saved >= 1024 && saved >= size / 20 + (size % 20 != 0);
}
