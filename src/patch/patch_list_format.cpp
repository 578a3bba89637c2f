/*
 * Reads and writes the lines of the patch list and looks entries up in it. ParsePatchList splits
 * the text at CR LF and passes each line to ParseLine, which decodes eight fixed-width hex words
 * and takes the rest of the line as the path. FormatPatchLine writes the same layout back out.
 * FindPatch picks an entry by path, digest and size, and PatchRelativePath names where that
 * entry's patch file lies.
 */
#include "patch/patch_list_format.h"

#include <cstdio>

#include "release/job_list_format.h"
#include "text/hex_text.h"

namespace {

constexpr size_t kHeadFields = 8;  // four digest words, two words of each size
// The head is 67 characters: 64 hex digits and the three tabs that end the digest and the two
// sizes.
constexpr size_t kHeadLength = kHeadFields * 8 + 3;

// Exactly eight hexadecimal digits, lower or upper case.
bool ParseWord(const std::string& text, size_t at, uint32_t& word) {
  // Callers must provide eight characters from `at`; ParseLine checks the line length before it
  // gets here. Each digit shifts in one nibble, so "0000001f" gives 31.
  word = 0;
  for (size_t i = at; i < at + 8; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    word = (word << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

bool ParseLine(const std::string& line, PatchEntry& entry) {
  // A line of exactly the head's length is refused too, so the relative path is never empty and
  // every index read below stays inside the line.
  if (line.size() <= kHeadLength) return false;
  uint32_t words[kHeadFields] = {};
  size_t at = 0;
  for (size_t field = 0; field < kHeadFields; ++field) {
    if (!ParseWord(line, at, words[field])) return false;
    at += 8;
    // A tab after the digest and after each size.
    if (field == 3 || field == 5 || field == 7) {
      if (line[at] != '\t') return false;
      ++at;
    }
  }
  for (size_t i = 0; i < 4; ++i) entry.sourceDigest[i] = words[i];
  // The high word comes first, so the words 00000001 and 00000000 give a size of 4 GiB.
  entry.sourceSize = (static_cast<uint64_t>(words[4]) << 32) | words[5];
  entry.patchSize = (static_cast<uint64_t>(words[6]) << 32) | words[7];
  entry.relativePath = line.substr(kHeadLength);
  // A tab in the path is refused, so every accepted line has exactly four tab-separated fields.
  return entry.relativePath.find('\t') == std::string::npos && IsSafeRelativePath(entry.relativePath);
}

}  // namespace

std::string FormatPatchLine(const PatchEntry& entry) {
  char head[kHeadLength + 1];
  // Each %08x pads its word to the eight digits ParseWord demands; the head fills 67 characters
  // plus the buffer's terminating NUL.
  std::snprintf(head, sizeof head, "%08x%08x%08x%08x\t%08x%08x\t%08x%08x\t",
                static_cast<unsigned>(entry.sourceDigest[0]), static_cast<unsigned>(entry.sourceDigest[1]),
                static_cast<unsigned>(entry.sourceDigest[2]), static_cast<unsigned>(entry.sourceDigest[3]),
                static_cast<unsigned>(entry.sourceSize >> 32), static_cast<unsigned>(entry.sourceSize & 0xffffffffu),
                static_cast<unsigned>(entry.patchSize >> 32), static_cast<unsigned>(entry.patchSize & 0xffffffffu));
  return head + entry.relativePath + "\r\n";
}

std::vector<PatchEntry> ParsePatchList(const std::string& text) {
  std::vector<PatchEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    // A last line without CR LF is still parsed, after which start passes the end by two and the
    // loop stops. Empty or malformed lines are dropped silently.
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    PatchEntry entry;
    if (ParseLine(text.substr(start, end - start), entry)) entries.push_back(std::move(entry));
    start = end + 2;
  }
  return entries;
}

std::string PatchRelativePath(const std::string& targetPath, const Digest& sourceDigest) {
  // For a target \bin\app.exe the result is \patches\bin\app.exe, then a dot, the 32 hex digits of
  // the source digest, and .vcdiff.
  return "\\patches" + targetPath + "." + DigestToRfcHex(sourceDigest) + ".vcdiff";
}

const PatchEntry* FindPatch(const std::vector<PatchEntry>& entries, const std::string& relativePath,
                            const Digest& sourceDigest, uint64_t sourceSize) {
  // Entries are scanned in list order and the first match wins. The returned pointer stays valid
  // only while the vector is unchanged.
  for (const PatchEntry& entry : entries) {
    if (entry.relativePath == relativePath && entry.sourceDigest == sourceDigest && entry.sourceSize == sourceSize) {
      return &entry;
    }
  }
  return nullptr;
}
