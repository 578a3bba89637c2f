#include "text/gbk_text.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

size_t NextGbkChar(const std::string& text, size_t offset) {
  if (IsGbkLeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < text.size()) return offset + 2;
  return offset + 1;
}

size_t GbkCharCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i = NextGbkChar(text, i)) ++count;
  return count;
}

bool IsWithinMaxPath(const std::string& path) { return path.size() < kMaxPathBytes; }

std::string TrimWhiteSpace(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) ++begin;
  // A trail byte is never white space, so trimming from the end cannot cut a character in two.
  while (end > begin && IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string BackslashesToSlashes(const std::string& path) {
  std::string result = path;
  for (size_t i = 0; i < result.size(); i = NextGbkChar(result, i)) {
    if (result[i] == '\\') result[i] = '/';
  }
  return result;
}

std::string FileNameOf(const std::string& path) { return SplitGbkPath(path).back(); }

std::vector<std::string> SplitGbkPath(const std::string& path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size();) {
    const size_t next = NextGbkChar(path, i);
    if (path[i] == '\\' || path[i] == '/') {
      parts.emplace_back();
    } else {
      parts.back().append(path, i, next - i);
    }
    i = next;
  }
  return parts;
}

std::string FoldAsciiCase(const std::string& text) {
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); i = NextGbkChar(folded, i)) {
    if (folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
  }
  return folded;
}

bool IsPathInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  // Folding never joins or splits characters, and folder's text is a whole number of them, so
  // the byte after it begins a character of path too.
  const std::string folded = FoldAsciiCase(path);
  return folded.compare(0, folder.size(), FoldAsciiCase(folder)) == 0 && folded[folder.size()] == '\\';
}
