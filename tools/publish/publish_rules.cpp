#include "publish_rules.h"

#include "release/job_list_format.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Shown(char c) {
  if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) return std::string("\"") + c + "\"";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("the control character 0x") + kHex[(c >> 4) & 0x0F] + kHex[c & 0x0F];
}

}  // namespace

std::string NameProblem(const std::string& name) {
  // UTF-8 bytes below 0x80 are always characters of their own, so a byte walk is exact here.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string("<>:\"|?*").find(c) != std::string::npos) {
      return "the name holds " + Shown(c) + ", which Windows does not allow in file names";
    }
  }
  if (NamesDevice(name)) return "the name is a device name on Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "the name ends in a dot or a blank, which Windows drops";
  }
  return std::string();
}

std::string VersionProblem(const std::string& version, bool gbkKnown, const std::string& gbk) {
  if (version.empty()) return "is empty";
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
  return saved >= 1024 && saved >= size / 20 + (size % 20 != 0);
}
