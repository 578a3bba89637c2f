/*
 * Writes a release file's .gz copy with libdeflate. The whole file is read into memory and
 * compressed into a buffer sized by libdeflate's bound. The copy is written beside the file only
 * when IsCompressionWorthwhile accepts the saving.
 */
#include <libdeflate.h>

#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "gzip_copy.h"
#include "publish_rules.h"

namespace fs = std::filesystem;

namespace {

// Level 12 is libdeflate's strongest: near zopfli's ratio at a small fraction of its time.
constexpr int kLevel = 12;

// Lets unique_ptr free the compressor on every return path.
struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

bool CanWriteGzipCopies() { return true; }

bool WriteGzipCopy(const fs::path& file, std::string& error) {
  std::error_code sizeError;
  const uintmax_t fileSize = fs::file_size(file, sizeError);
  std::ifstream in(file, std::ios::binary);
  // A failed size query leaves the buffer empty, and it is then reported just below as unreadable.
  std::vector<char> data(sizeError ? 0 : static_cast<size_t>(fileSize));
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // A read shorter than the size found also counts as a failure.
  if (sizeError || !in || in.gcount() != static_cast<std::streamsize>(data.size())) {
    error = file.u8string() + ": could not be read back for its compressed copy";
    return false;
  }
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kLevel));
  if (!compressor) {
    error = "out of memory for the compressor";
    return false;
  }
  std::vector<char> compressed(libdeflate_gzip_compress_bound(compressor.get(), data.size()));
  const size_t size =
      libdeflate_gzip_compress(compressor.get(), data.data(), data.size(), compressed.data(), compressed.size());
  // A copy not worth writing returns false with error left unset.
  if (size == 0 || !IsCompressionWorthwhile(data.size(), size)) return false;
  // The suffix is appended to the full file name, so a.dll gives a.dll.gz.
  std::ofstream out(fs::path(file) += ".gz", std::ios::binary | std::ios::trunc);
  out.write(compressed.data(), static_cast<std::streamsize>(size));
  out.close();
  // Checking after close also catches a failed final flush.
  if (out.fail()) {
    error = file.u8string() + ".gz: could not be written";
    return false;
  }
  return true;
}
