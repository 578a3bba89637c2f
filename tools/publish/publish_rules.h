// What the publisher refuses before it writes anything: names and versions that Windows, the
// file list or update.ini could not carry to the user's disk unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Why a version text, given in UTF-8 and as its GBK bytes, cannot stand in update.ini and be read
// back unchanged, or "" when it can. `gbkKnown` is false when the text has no GBK form.
std::string VersionProblem(const std::string& version, bool gbkKnown, const std::string& gbk);

// update.ini values are read into a 260-byte buffer: at most 259 bytes come back.
constexpr size_t kMaxVersionBytes = 259;

// Whether a compressed copy of `compressedSize` bytes is worth serving for a file of `size`
// bytes: it must save at least 5 % of the file and at least 1 KiB.
bool IsCompressionWorthwhile(uint64_t size, uint64_t compressedSize);
