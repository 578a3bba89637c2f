// The compressed copies a release carries beside its files ("<file>.gz"), which servers send to
// installers that accept gzip. A transport detail: the file list names and digests the files
// themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Whether this build of the publisher can compress (the native one links libdeflate; a build
// without it writes no copies and says so).
bool CanWriteGzipCopies();

// Writes `file`.gz when gzip at the strongest setting saves at least 5 % and 1 KiB of it
// (see IsCompressionWorthwhile). True when a copy was written; false when it was not worth it or
// the file could not be read or the copy written (`error` then says why). libdeflate compresses
// whole buffers only, so the file and its copy are held in memory meanwhile.
bool WriteGzipCopy(const std::filesystem::path& file, std::string& error);
