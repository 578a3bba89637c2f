/*
 * Builds a release's patches from older release folders and lists them in patches.txt.
 * CheckPatchSources runs before anything is written. It refuses a build without an encoder, a
 * product folder that collides with the patches folder, or an older folder with no usable md5.txt.
 * WritePatches runs once the new files lie in staging: it reloads each older list, re-hashes each
 * candidate older file, has MakePatch encode it, and keeps the patch only when it costs under half
 * the whole file. Kept patches fill the PatchesWritten counters and the list text, whose SHA-256
 * and size go back to the caller.
 */
#include "patch_publisher.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "file_chunks.h"
#include "gzip_copy.h"
#include "patch/patch_list_format.h"
#include "patch_maker.h"
#include "release/job_list_format.h"
#include "text/gbk_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPatchFolder[] = "patches";

// True when the file opened and reading hit no stream error; reaching the end is not a failure, so
// an empty file gives an empty text.
bool ReadWholeFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Digest and size are set even when reading failed, so callers must look at the result before
// trusting them.
bool HashFile(const fs::path& path, Digest& digest, uint64_t& size) {
  Md5 md5;
  size = 0;
  const bool read = ReadInChunks(path, [&](const char* data, size_t length) {
    md5.Update(data, length);
    size += length;
  });
  digest = md5.Finish();
  return read;
}

// Writes `file`.gz where it pays; false only when that failed.
bool AddCompressedCopy(const fs::path& file, PatchesWritten& written, std::string& error) {
  // WriteGzipCopy returns false with an empty error when a copy would not pay or cannot be made;
  // only a filled error counts as failure.
  std::string gzipError;
  if (WriteGzipCopy(file, gzipError)) {
    ++written.compressedCount;
  } else if (!gzipError.empty()) {
    error = gzipError;
    return false;
  }
  return true;
}

// Falls back when the file is missing or its size cannot be read, without throwing.
uint64_t SizeOr(const fs::path& path, uint64_t fallback) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? fallback : static_cast<uint64_t>(size);
}

// What the whole file costs on the wire: its compressed copy when it has one.
uint64_t WholeFileBytes(const fs::path& staging, const PublishedFile& file) {
  // A 10000-byte file with a 3000-byte .gz beside it costs 3000; with no .gz it costs its own
  // 10000.
  return SizeOr(staging / (fs::path(file.servedRelative) += ".gz"), file.size);
}

// Where the patch of `file` from a source of `sourceDigest` lies below the release folder, as
// PatchRelativePath names it.
fs::path ServedPatchPath(const PublishedFile& file, const Digest& sourceDigest) {
  // For servedRelative a/b.dll this gives patches/a/b.dll.<DigestToRfcHex of the source
  // digest>.vcdiff.
  return fs::path(kPatchFolder) / (fs::path(file.servedRelative) += "." + DigestToRfcHex(sourceDigest) + ".vcdiff");
}

// An older release folder and the jobs its md5.txt lists.
struct OlderRelease {
  fs::path folder;
  std::vector<DownloadJob> files;
};

bool LoadOlderRelease(const fs::path& folder, OlderRelease& release, std::string& error) {
  std::string list;
  // An unreadable md5.txt and one that ParseJobList rejects both give the same error.
  if (!ReadWholeFile(folder / "md5.txt", list) || !ParseJobList(list, release.files)) {
    error = "--patch-from " + folder.u8string() + ": not a release folder (no md5.txt in it)";
    return false;
  }
  release.folder = folder;
  return true;
}

// Linear search by exact list path; paths that differ only in letter case do not match, and
// nullptr means the older release does not list the file.
const DownloadJob* ListedFile(const OlderRelease& release, const std::string& listPath) {
  for (const DownloadJob& job : release.files) {
    if (job.relativePath == listPath) return &job;
  }
  return nullptr;
}

}  // namespace

bool CheckPatchSources(const std::vector<fs::path>& olderReleases, const std::vector<std::string>& listPaths,
                       std::string& error) {
  // Without --patch-from there is nothing to check.
  if (olderReleases.empty()) return true;
  if (!CanMakePatches()) {
    std::string ignored;
    // Calls the encoder-less MakePatch only for its message, so the refusal text is written in one
    // place.
    MakePatch({}, {}, {}, ignored);
    error = "--patch-from: " + ignored;
    return false;
  }
  for (const std::string& listPath : listPaths) {
    // substr(1) drops the leading backslash, so parts[0] is the top folder; a single part is a
    // top-level file, which may be called patches in any letter case.
    const std::vector<std::string> parts = SplitGbkPath(listPath.substr(1));
    if (parts.size() > 1 && FoldAsciiCase(parts[0]) == kPatchFolder) {
      error = "--patch-from: the product has a folder \"" + parts[0] +
              "\", where the release keeps its patches; rename it or publish without patches";
      return false;
    }
  }
  for (const fs::path& folder : olderReleases) {
    // Loaded only to fail early; WritePatches loads each folder again.
    OlderRelease release;
    if (!LoadOlderRelease(folder, release, error)) return false;
  }
  return true;
}

bool WritePatches(const std::vector<fs::path>& olderReleases, const std::vector<PublishedFile>& files,
                  const fs::path& staging, bool compress, PatchesWritten& written, std::string& error) {
  std::vector<OlderRelease> releases(olderReleases.size());
  for (size_t i = 0; i < olderReleases.size(); ++i) {
    if (!LoadOlderRelease(olderReleases[i], releases[i], error)) return false;
  }
  std::string list;
  for (const PublishedFile& file : files) {
    // Empty new files get no patch.
    if (file.size == 0) continue;
    std::set<Digest> sources;  // one patch per older file, however many releases hold it
    for (const OlderRelease& release : releases) {
      const DownloadJob* older = ListedFile(release, file.listPath);
      // Skipped: files the older release does not list, empty older copies, and older copies whose
      // digest already equals the new one.
      if (!older || older->size() == 0 || JobHasDigest(*older, file.digest)) continue;
      const Digest sourceDigest = {older->digest[0], older->digest[1], older->digest[2], older->digest[3]};
      // A second release listing the same older digest would give an identical patch.
      if (!sources.insert(sourceDigest).second) continue;
      // The older file must still be the one its list names: the installer patches only a copy
      // with exactly that digest and size.
      const fs::path source = release.folder / file.servedRelative;
      Digest actual{};
      uint64_t actualSize = 0;
      // An older file that cannot be read or has changed since its list was written is passed over
      // silently, not treated as an error.
      if (!HashFile(source, actual, actualSize) || actual != sourceDigest || actualSize != older->size()) continue;

      const fs::path patch = staging / ServedPatchPath(file, sourceDigest);
      // create_directories throws on failure; PublishRelease turns the exception into the
      // outcome's error.
      fs::create_directories(patch.parent_path());
      if (!MakePatch(source, staging / file.servedRelative, patch, error)) return false;
      // UINT64_MAX marks an output that cannot be sized although the encoder reported success.
      const uint64_t patchSize = SizeOr(patch, UINT64_MAX);
      if (patchSize == UINT64_MAX) {
        error = patch.u8string() + ": the encoder wrote no patch";
        return false;
      }
      // Half of the whole file's cost at most: a patch that saves less is not worth a second
      // request and the work of applying it.
      if (patchSize * 2 >= WholeFileBytes(staging, file)) {
        // Against a whole-file cost of 3000 bytes, a 1500-byte patch is removed here and a
        // 1499-byte one kept.
        fs::remove(patch);
        continue;
      }
      // The .gz comes after the size test, so patchSize and patchBytes count the uncompressed
      // patch.
      if (compress && !AddCompressedCopy(patch, written, error)) return false;
      PatchEntry entry;
      entry.sourceDigest = sourceDigest;
      entry.sourceSize = older->size();
      entry.patchSize = patchSize;
      entry.relativePath = file.listPath;
      // Lines follow the order of `files`, then of the older releases on the command line.
      list += FormatPatchLine(entry);
      ++written.patchCount;
      written.patchBytes += patchSize;
    }
  }
  // With no kept patch no patches.txt is written and listWritten stays false.
  if (written.patchCount == 0) {
    // Folders made on the way to patches that did not pay.
    std::error_code ignored;
    fs::remove_all(staging / kPatchFolder, ignored);
    return true;
  }
  const fs::path listFile = staging / "patches.txt";
  std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
  out.write(list.data(), static_cast<std::streamsize>(list.size()));
  out.close();
  // Checking fail() after close catches failures of opening, writing and closing alike.
  if (out.fail()) {
    error = "could not write patches.txt";
    return false;
  }
  written.listWritten = true;
  written.listSize = list.size();
  // Hash and size describe the uncompressed list text, which the caller puts into the release
  // record.
  Sha256 sha;
  sha.Update(list.data(), list.size());
  written.listSha256 = sha.Finish();
  // The list's .gz is written last; if it fails, patches.txt is already on disk.
  return !compress || AddCompressedCopy(listFile, written, error);
}
