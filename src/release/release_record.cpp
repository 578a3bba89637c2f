/*
 * Writes and reads release.txt. FormatReleaseRecord emits the headings, the file lines and an
 * optional Patches line. ParseReleaseRecord accepts only text in that exact shape: it splits the
 * text at CR LF and reads the headings in order. It then takes an optional trailing Patches line
 * and treats the lines between as file lines. ParseDecimal and IsLowerHex admit only the canonical
 * spellings that the formatter produces.
 */
#include "release/release_record.h"

#include "release/job_list_format.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kPatchesKey[] = "Patches";

bool ParseDecimal(const std::string& text, uint64_t& value) {
  // 2^64-1 has twenty digits, so any longer text is refused before the loop.
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // result*10+digit stays within 64 bits exactly when result <= (UINT64_MAX-digit)/10:
    // "18446744073709551615" parses, while "18446744073709551616" fails at its last digit.
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  // "007" would sign the same number under another text; only the canonical form is written.
  if (text.size() > 1 && text[0] == '0') return false;
  value = result;
  return true;
}

// Only the lower-case form is written, and the signed text must be the written one.
bool IsLowerHex(const std::string& hex) {
  for (char c : hex) {
    // Upper-case hex is refused, so exactly one spelling of a digest passes.
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

// The text after "<key>\t" on a heading line.
bool ParseHeading(const std::string& line, const char* key, std::string& value) {
  const std::string prefix = std::string(key) + "\t";
  // A line shorter than the prefix compares unequal, so it is refused without being read past its
  // end.
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  value = line.substr(prefix.size());
  return true;
}

bool ParseFileLine(const std::string& line, ReleaseFile& file) {
  const size_t firstTab = line.find('\t');
  if (firstTab == std::string::npos) return false;
  const size_t secondTab = line.find('\t', firstTab + 1);
  if (secondTab == std::string::npos) return false;
  const std::string hex = line.substr(0, firstTab);
  if (!IsLowerHex(hex)) return false;
  // Everything after the second tab is the path, so a third tab lands in the path and the check
  // below refuses it.
  file.relativePath = line.substr(secondTab + 1);
  const std::string size = line.substr(firstTab + 1, secondTab - firstTab - 1);
  return Sha256FromHex(hex, file.sha256) && ParseDecimal(size, file.size) &&
         file.relativePath.find('\t') == std::string::npos && IsSafeRelativePath(file.relativePath);
}

// "<SHA-256>\t<size>" of the Patches line.
bool ParsePatchesLine(const std::string& value, ReleaseRecord& record) {
  const size_t tab = value.find('\t');
  if (tab == std::string::npos) return false;
  const std::string hex = value.substr(0, tab);
  if (!IsLowerHex(hex)) return false;
  // The flag is set before the digest and size are checked, but the record here is
  // ParseReleaseRecord's local copy, so a failure changes nothing for the caller.
  record.hasPatchList = true;
  return Sha256FromHex(hex, record.patchListSha256) && ParseDecimal(value.substr(tab + 1), record.patchListSize);
}

}  // namespace

bool ParseReleaseSerial(const std::string& text, uint64_t& serial) { return ParseDecimal(text, serial); }

std::string FormatReleaseRecord(const ReleaseRecord& record) {
  // The headings come in the order ParseReleaseRecord requires, and std::to_string writes the
  // canonical decimal that ParseDecimal accepts.
  std::string text = "Product\t" + record.product + kLineEnd + "Folder\t" + record.folder + kLineEnd + "Version\t" + record.version + kLineEnd + "Serial\t" +
                     std::to_string(record.serial) + kLineEnd;
  for (const ReleaseFile& file : record.files) {
    text += Sha256ToHex(file.sha256) + "\t" + std::to_string(file.size) + "\t" + file.relativePath + kLineEnd;
  }
  if (record.hasPatchList) {
    text += std::string(kPatchesKey) + "\t" + Sha256ToHex(record.patchListSha256) + "\t" +
            std::to_string(record.patchListSize) + kLineEnd;
  }
  return text;
}

bool ParseReleaseRecord(const std::string& text, ReleaseRecord& record) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kLineEnd, start);
    // Text that does not end in CR LF leaves its tail without a separator and is refused.
    if (end == std::string::npos) return false;
    const std::string line = text.substr(start, end - start);
    // A zero byte, or a lone CR or LF inside a line, is refused; the length 3 keeps the NUL in the
    // set.
    if (line.empty() || line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    lines.push_back(line);
    start = end + 2;
  }
  if (lines.size() < 4) return false;
  ReleaseRecord parsed;
  std::string serial;
  // An empty product is refused, while the folder and the version may be empty.
  if (!ParseHeading(lines[0], "Product", parsed.product) || parsed.product.empty() ||
      !ParseHeading(lines[1], "Folder", parsed.folder) || !ParseHeading(lines[2], "Version", parsed.version) ||
      !ParseHeading(lines[3], "Serial", serial) || !ParseDecimal(serial, parsed.serial)) {
    return false;
  }
  size_t fileLines = lines.size();
  std::string patches;
  // Patches is looked for only in the last line after the headings. Anywhere else, a Patches line
  // fails as a file line, since its first field is not lower-case hex.
  if (fileLines > 4 && ParseHeading(lines.back(), kPatchesKey, patches)) {
    if (!ParsePatchesLine(patches, parsed)) return false;
    --fileLines;
  }
  for (size_t i = 4; i < fileLines; ++i) {
    ReleaseFile file;
    if (!ParseFileLine(lines[i], file)) return false;
    parsed.files.push_back(std::move(file));
  }
  std::vector<std::string> paths;
  for (const ReleaseFile& file : parsed.files) paths.push_back(file.relativePath);
  // Each path has already passed IsSafeRelativePath; this adds the name rules and the check for
  // paths that would be one file on Windows.
  if (!ListedPathsProblem(paths).empty()) return false;
  // The record is replaced only after every check has passed.
  record = std::move(parsed);
  return true;
}
