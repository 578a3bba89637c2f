#include "release/name_rules.h"

#include <set>

#include "text/gbk_text.h"

namespace {

std::string Shown(char c) {
  if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) return std::string("\"") + c + "\"";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("the control character 0x") + kHex[(c >> 4) & 0x0F] + kHex[c & 0x0F];
}

// The offset of the character after the one at `offset`. UTF-8 multi-byte characters hold no
// byte below 0x80, so stepping byte by byte never meets an ASCII byte that is not a character.
size_t NextChar(const std::string& name, size_t offset, NameText text) {
  return text == NameText::Gbk ? NextGbkChar(name, offset) : offset + 1;
}

// The name as Windows compares file names, for the letters GBK holds: ASCII, full-width Latin,
// Greek and Cyrillic capitals become small letters (Windows folds them all, so "Ａ.txt" and
// "ａ.txt" are one file). Double-byte characters are walked whole.
std::string FoldGbkLetterCase(const std::string& name) {
  std::string folded = FoldAsciiCase(name);
  for (size_t i = 0; i < folded.size(); i = NextGbkChar(folded, i)) {
    if (i + 1 >= folded.size() || !IsGbkLeadByte(static_cast<unsigned char>(folded[i]))) continue;
    const unsigned char lead = static_cast<unsigned char>(folded[i]);
    const unsigned char trail = static_cast<unsigned char>(folded[i + 1]);
    int shift = 0;
    if (lead == 0xA3 && trail >= 0xC1 && trail <= 0xDA) shift = 0x20;  // Ａ-Ｚ
    if (lead == 0xA6 && trail >= 0xA1 && trail <= 0xB8) shift = 0x20;  // Α-Ω
    if (lead == 0xA7 && trail >= 0xA1 && trail <= 0xC1) shift = 0x30;  // А-Я
    folded[i + 1] = static_cast<char>(trail + shift);
  }
  return folded;
}

}  // namespace

bool NamesDevice(const std::string& name) {
  // Device names are ASCII, so a byte walk cannot mistake a GBK trail byte for one of them.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

std::string NameProblem(const std::string& name, NameText text) {
  if (name.empty() || name == "." || name == "..") return "the name \"" + name + "\" names no file";
  for (size_t i = 0; i < name.size();) {
    const size_t next = NextChar(name, i, text);
    const char c = name[i];
    if (next == i + 1 && (static_cast<unsigned char>(c) < 0x20 || std::string("<>:\"|?*").find(c) != std::string::npos)) {
      return "the name holds " + Shown(c) + ", which Windows does not allow in file names";
    }
    i = next;
  }
  if (NamesDevice(name)) return "the name is a device name on Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
  // A trail byte is never a dot or a blank, so the last byte decides in GBK as well.
  if (name.back() == '.' || name.back() == ' ') return "the name ends in a dot or a blank, which Windows drops";
  return std::string();
}

std::string ListedPathsProblem(const std::vector<std::string>& paths) {
  std::set<std::string> files;
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (path.empty() || path[0] != '\\') return path + ": does not begin with one backslash";
    std::string folded;
    const std::vector<std::string> parts = SplitGbkPath(path.substr(1));
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string problem = NameProblem(parts[i], NameText::Gbk);
      if (!problem.empty()) return path + ": " + problem;
      folded += "\\" + FoldGbkLetterCase(parts[i]);
      if (i + 1 < parts.size()) folders.insert(folded);
    }
    if (!files.insert(folded).second) return path + ": listed twice (letter case aside)";
  }
  for (const std::string& file : files) {
    if (folders.count(file) != 0) return file + ": a file where another path needs a folder";
  }
  return std::string();
}
