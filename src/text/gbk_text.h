// Byte-string helpers for text in the GBK code page, the code page of every path, list line and
// user text of the installer. A GBK double-byte character is a lead byte 0x81-0xFE followed by a
// trail byte 0x40-0xFE, and a trail byte may be 0x5C, the backslash: walking a path byte by byte
// would split such a character at its second half.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

bool IsGbkLeadByte(unsigned char byte);

// The offset of the character after the one at `offset` (one or two bytes). A lead byte at the
// very end of the text stands alone.
size_t NextGbkChar(const std::string& text, size_t offset);

// The number of characters, counting a double-byte character once.
size_t GbkCharCount(const std::string& text);

// Windows's ANSI file functions take a path in a MAX_PATH buffer of bytes, terminator
// included: a GBK path fits when it has at most 259 bytes, however many characters they make.
constexpr size_t kMaxPathBytes = 260;
bool IsWithinMaxPath(const std::string& path);

// Without leading and trailing blanks, tabs, CR, LF, vertical tabs and form feeds.
std::string TrimWhiteSpace(const std::string& text);

// Every backslash that is a character of its own becomes "/"; a 0x5C trail byte stays.
std::string BackslashesToSlashes(const std::string& path);

// The last part of a path: the text after its last separator ("\" or "/", GBK-aware).
std::string FileNameOf(const std::string& path);

// The parts of a path between separators ("\" or "/", GBK-aware); empty parts are kept, so
// "\a\\b" gives "", "a", "", "b".
std::vector<std::string> SplitGbkPath(const std::string& path);

// The text with every single-byte capital A-Z made small. Both bytes of a double-byte character
// stay as they are, so a trail byte that happens to be a capital letter is not changed. Two paths
// name the same file when their folded forms are equal (for the ASCII names the installer makes).
std::string FoldAsciiCase(const std::string& text);

// Whether path names something below folder (compared as FoldAsciiCase does): folder's text, a
// backslash of its own, and at least one more character. The folder itself is not inside.
bool IsPathInside(const std::string& path, const std::string& folder);
