/*
 * Publishes a release. It first checks the folder name, version, signing inputs, product tree and
 * patch sources. Then it copies every product file, hashing it, into a staging folder in the
 * release root and writes md5.txt, optional .gz copies, patches and the signed release record
 * there. Finally it renames staging to the release folder and replaces update.ini through a
 * temporary file. Nothing is written before all checks pass, update.ini changes only once the
 * folder is in place, and PublishRelease removes any staging left by a failure or exception.
 */
#include "release_publisher.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "text/gbk_text.h"
#include "release/job_list_format.h"
#include "release/name_rules.h"
#include "digest/md5.h"
#include "release/release_record.h"
#include "system/product_id.h"
#include "digest/sha256.h"
#include "file_chunks.h"
#include "gzip_copy.h"
#include "patch_publisher.h"
#include "platform_names.h"
#include "publish_rules.h"
#include "release_signing.h"

namespace fs = std::filesystem;

const char* const ReleaseSigning::kDefaultProduct = PRODUCT_ID_TEXT;

namespace {

// One product file: where it is read from, where it lands below the release folder, and the path
// md5.txt lists for it.
struct ProductFile {
  fs::path source;
  fs::path servedRelative;   // below the release folder
  std::string listPath;      // "\a\b" in GBK
};

// ASCII letters, digits, '.', '_' and '-' only, and not . or ..: the name goes unchanged into
// paths, update.ini and the release record.
bool IsPlainFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool IsPlainProduct(const std::string& product) { return IsPlainFolderName(product); }

// The list path of one product file, or an explanation of why it cannot have one.
bool ListPathOf(const fs::path& relative, ProductFile& file, std::string& error) {
  const std::string shown = relative.u8string();
  // Each component is checked and converted on its own; a/b.txt gives the list path \a\b.txt in
  // GBK.
  for (const fs::path& part : relative) {
    std::string gbk;
    const std::string problem = NameProblem(part.u8string(), NameText::Utf8);
    if (!problem.empty()) {
      error = shown + ": " + problem;
      return false;
    }
    if (!ToGbkName(part, gbk)) {
      error = shown + ": the name \"" + part.u8string() + "\" cannot be written in GBK";
      return false;
    }
    // A name whose GBK form SplitGbkPath divides into several parts would read back as more than
    // one folder.
    if (SplitGbkPath(gbk).size() != 1) {
      error = shown + ": the name \"" + part.u8string() + "\" holds a path separator";
      return false;
    }
    file.listPath += "\\" + gbk;
    // servedRelative is built from the same parts, so its components line up with the list path's.
    file.servedRelative /= ServedName(part, gbk);
  }
  // The install folder only adds to the path's length.
  if (!IsWithinMaxPath(file.listPath)) {
    error = shown + ": its path below the install folder has " + std::to_string(file.listPath.size()) +
            " bytes in GBK; Windows's ANSI file calls take paths of at most " + std::to_string(kMaxPathBytes - 1) +
            " bytes";
    return false;
  }
  std::vector<DownloadJob> readBack;
  // A line with a zero digest and size 1 is formatted and parsed back; only an identical single
  // path passes.
  ParseJobList(FormatJobLine(Digest{}, 1, file.listPath), readBack);
  if (readBack.size() != 1 || readBack[0].relativePath != file.listPath) {
    error = shown + ": the file list cannot carry this path (blanks at the ends of a name, a tab, a line break, "
                    "\":\", or a name \".\" or \"..\")";
    return false;
  }
  return true;
}

bool CollectProductFiles(const fs::path& folder, std::vector<ProductFile>& files, std::string& error) {
  // Folders count too: a folder "Data" beside a file "data" is one name on Windows.
  std::map<std::string, fs::path> byFoldedPath;
  // The iterator throws on a folder it cannot read; PublishRelease reports the exception's text.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path relative = entry.path().lexically_relative(folder);
    // The iterator does not descend into a linked folder, but a linked file would be read
    // through: whoever can change the link would choose what is signed.
    if (entry.is_symlink()) {
      error = relative.u8string() + ": a symbolic link; publish the file itself, not a link to it";
      return false;
    }
    // Every entry, file or folder, claims its case-folded key; the second entry with the same key
    // is reported against the first.
    const auto [at, added] = byFoldedPath.emplace(CaseFoldKey(relative), relative);
    if (!added) {
      error = relative.u8string() + ": differs from " + at->second.u8string() +
              " only in letter case; on Windows both are one file";
      return false;
    }
    // Folders stop here, after the case check, and so do other entries that are not regular files.
    if (!entry.is_regular_file()) continue;
    ProductFile file;
    file.source = entry.path();
    if (!ListPathOf(relative, file, error)) return false;
    files.push_back(std::move(file));
  }
  // Sorted by GBK list path bytes, so md5.txt has a fixed order whatever order the iterator gives.
  std::sort(files.begin(), files.end(),
            [](const ProductFile& a, const ProductFile& b) { return a.listPath < b.listPath; });
  // The installer refuses a list that breaks these rules; the checks above name the product's
  // own file, this one keeps the two sides from ever parting.
  std::vector<std::string> listPaths;
  for (const ProductFile& file : files) listPaths.push_back(file.listPath);
  error = ListedPathsProblem(listPaths);
  return error.empty();
}

// Copies one file and hashes what it copied, so the listed digests are those of the bytes served.
bool CopyAndHash(const fs::path& from, const fs::path& to, Digest& digest, Sha256Digest& sha256, uint64_t& size) {
  // Creates the file's folders in staging first; create_directories throws on failure.
  fs::create_directories(to.parent_path());
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  Md5 md5;
  Sha256 sha;
  size = 0;
  // Each chunk is hashed as it is written, so a source changed during the run is described as it
  // was copied.
  const bool read = ReadInChunks(from, [&](const char* data, size_t length) {
    md5.Update(data, length);
    sha.Update(data, length);
    out.write(data, static_cast<std::streamsize>(length));
    size += length;
  });
  digest = md5.Finish();
  sha256 = sha.Finish();
  out.close();
  // A read error and a failed write or close both fail the copy.
  return read && !out.fail();
}

bool WriteTextFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

// The serial of the signed release update.ini names now, when there is one.
bool CurrentSerial(const fs::path& releaseRoot, uint64_t& serial, std::string& folder) {
  // A missing update.ini yields no lines and so no folder, meaning there is no current serial.
  std::ifstream ini(releaseRoot / "update.ini", std::ios::binary);
  std::string line;
  while (std::getline(ini, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The last Folder= line wins; the section header is not checked.
    if (line.compare(0, 7, "Folder=") == 0) folder = line.substr(7);
  }
  if (folder.empty()) return false;
  // Folder names this tool writes are plain ASCII, so reading them as UTF-8 gives the same path.
  std::ifstream in(releaseRoot / fs::u8path(folder) / "release.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ReleaseRecord current;
  // A current release without a readable, valid release.txt has no serial to exceed.
  if (!ParseReleaseRecord(text, current)) return false;
  serial = current.serial;
  return true;
}

// The new release's serial; false, with the reason, when it would not grow.
bool ChooseSerial(const ReleaseRequest& request, const ReleaseSigning& signing, uint64_t& serial,
                  std::string& error) {
  // Without --serial the serial is the number of seconds since 1970 at publishing time.
  serial = signing.hasSerial ? signing.serial : static_cast<uint64_t>(std::time(nullptr));
  uint64_t current = 0;
  std::string folder;
  // Goes on when lower serials are allowed, when no signed current release is found, or when the
  // new serial is strictly higher: against current 1700, --serial 1700 fails and 1701 passes.
  if (signing.allowLowerSerial || !CurrentSerial(request.releaseRoot, current, folder) || serial > current) return true;
  error = std::string(signing.hasSerial ? "--serial " : "the default serial (the time, ") + std::to_string(serial) +
          (signing.hasSerial ? "" : ")") + " is not higher than " + std::to_string(current) +
          ", the serial of the current release " + folder +
          "; installers that accepted it would refuse this one. Give a higher --serial, or "
          "--allow-lower-serial to publish it all the same";
  return false;
}

bool WriteSignedDescription(const ReleaseSigning& signing, ReleaseRecord& release, const fs::path& staging,
                            PublishOutcome& outcome) {
  // Product and serial are filled in last; the file list and any patch-list hash are already in
  // `release`.
  release.product = signing.product;
  release.serial = signing.serial;
  const std::string text = FormatReleaseRecord(release);
  std::array<uint8_t, kReleaseSignatureBytes> signature{};
  // The exact text later written to release.txt is what gets signed.
  if (!SignMessage(signing.keyFile, text, signature, outcome.error)) return false;
  if (!WriteTextFile(staging / "release.txt", text) ||
      !WriteTextFile(staging / "release.sig", std::string(signature.begin(), signature.end()))) {
    outcome.error = "could not write release.txt and release.sig";
    return false;
  }
  outcome.serial = release.serial;
  return true;
}

// Writes `file`.gz where it pays, counting it in the outcome.
bool AddGzipCopy(const fs::path& file, PublishOutcome& outcome) {
  std::string error;
  // As in the patch publisher, an empty error means no copy was wanted or possible, which is not a
  // failure.
  if (WriteGzipCopy(file, error)) {
    ++outcome.compressedCount;
  } else if (!error.empty()) {
    outcome.error = error;
    return false;
  }
  return true;
}

// Writes the release folder under `staging`; the caller renames it into place.
bool WriteReleaseFolder(const ReleaseRequest& request, const ReleaseSigning& signing,
                        const std::vector<fs::path>& patchFrom, const std::string& gbkVersion,
                        const std::vector<ProductFile>& files, const fs::path& staging, bool compress,
                        PublishOutcome& outcome) {
  // All served paths of the product, to find a file whose name plus .gz is itself a product file.
  std::set<fs::path> served;
  for (const ProductFile& file : files) served.insert(file.servedRelative);
  std::string list;
  ReleaseRecord release;
  release.folder = request.folder;
  release.version = gbkVersion;
  std::vector<PublishedFile> published;
  for (const ProductFile& file : files) {
    Digest digest{};
    ReleaseFile described;
    uint64_t size = 0;
    if (!CopyAndHash(file.source, staging / file.servedRelative, digest, described.sha256, size)) {
      outcome.error = file.source.u8string() + ": could not be copied";
      return false;
    }
    // An empty file is still copied and listed; it only adds a warning.
    if (size == 0) {
      outcome.warnings.push_back(file.source.u8string() +
                                 ": empty; installers skip list entries of size 0, so it will not be installed");
    }
    list += FormatJobLine(digest, size, file.listPath);
    described.size = size;
    described.relativePath = file.listPath;
    release.files.push_back(std::move(described));
    // Collected for WritePatches, which reads the new files back from staging.
    published.push_back({file.listPath, file.servedRelative, digest, size});
    const fs::path gzipName = fs::path(file.servedRelative) += ".gz";
    if (served.count(gzipName) != 0) {
      // The product's own file stands where the copy would: a server sending compressed copies
      // (nginx's gzip_static) would send that file, as gzip, in place of this one.
      outcome.warnings.push_back(file.source.u8string() + ": the product also has " + gzipName.u8string() +
                                 "; serve this release without compressed copies (gzip_static off)");
    } else if (compress && !AddGzipCopy(staging / file.servedRelative, outcome)) {
      return false;
    }
  }
  if (!WriteTextFile(staging / "md5.txt", list)) {
    outcome.error = "could not write md5.txt";
    return false;
  }
  // md5.txt's copy is counted in compressedCount with the files' copies.
  if (compress && !AddGzipCopy(staging / "md5.txt", outcome)) return false;
  if (!patchFrom.empty()) {
    PatchesWritten patches;
    // Runs after every new file and its .gz are in staging, since patch sizes are measured against
    // them.
    if (!WritePatches(patchFrom, published, staging, compress, patches, outcome.error)) return false;
    outcome.patchCount = patches.patchCount;
    outcome.patchBytes = patches.patchBytes;
    outcome.compressedCount += patches.compressedCount;
    // The patch list's hash and size enter the release record before it is signed, so the
    // signature covers patches.txt as well.
    release.hasPatchList = patches.listWritten;
    release.patchListSha256 = patches.listSha256;
    release.patchListSize = patches.listSize;
  }
  // Unsigned releases get neither release.txt nor release.sig.
  return signing.keyFile.empty() || WriteSignedDescription(signing, release, staging, outcome);
}

bool Publish(const ReleaseRequest& request, const ReleaseSigning& signing, const std::vector<fs::path>& patchFrom,
             PublishOutcome& outcome, fs::path& staging) {
  // Every check comes before any file is written: folder name, version, key and serial, product
  // tree, patch sources, and finally that the release folder is new.
  if (!IsPlainFolderName(request.folder)) {
    outcome.error = "--folder must be a plain name of letters, digits, '.', '_' and '-' (got \"" + request.folder + "\")";
    return false;
  }
  std::string gbkVersion;
  const bool versionIsGbk = Utf8ToGbk(request.version, gbkVersion);
  const std::string versionProblem = VersionProblem(request.version, versionIsGbk, gbkVersion);
  if (!versionProblem.empty()) {
    outcome.error = "--version " + versionProblem + " (got \"" + request.version + "\")";
    return false;
  }
  uint64_t serial = 0;
  if (!signing.keyFile.empty()) {
    std::string publicKey;
    // Reading the public key shows the key file is usable before any copying; ReadPublicKey's
    // message is kept behind the prefix.
    if (!ReadPublicKey(signing.keyFile, publicKey, outcome.error)) {
      outcome.error = "--sign-key: " + outcome.error;
      return false;
    }
    if (!IsPlainProduct(signing.product)) {
      outcome.error = "--product must be a plain name of letters, digits, '.', '_' and '-' (got \"" +
                      signing.product + "\")";
      return false;
    }
    // serial stays 0 for an unsigned release.
    if (!ChooseSerial(request, signing, serial, outcome.error)) return false;
  }
  if (!fs::is_directory(request.productFolder)) {
    outcome.error = "product folder not found: " + request.productFolder.u8string();
    return false;
  }
  std::vector<ProductFile> files;
  if (!CollectProductFiles(request.productFolder, files, outcome.error)) return false;
  if (files.empty()) {
    outcome.error = "the product folder holds no file: " + request.productFolder.u8string();
    return false;
  }
  std::vector<std::string> listPaths;
  for (const ProductFile& file : files) listPaths.push_back(file.listPath);
  if (!CheckPatchSources(patchFrom, listPaths, outcome.error)) return false;
  const fs::path destination = request.releaseRoot / request.folder;
  // A release folder that exists is never written into.
  if (fs::exists(destination)) {
    outcome.error = "the release folder exists already (" + destination.u8string() +
                    "); a published release is never changed, publish under a new --folder";
    return false;
  }

  fs::create_directories(request.releaseRoot);
  // Staging lies in the release root beside its destination, so the final rename moves the whole
  // folder within one file system.
  staging = request.releaseRoot / ("." + request.folder + ".publishing");
  fs::remove_all(staging);  // left over from an interrupted run
  fs::create_directories(staging);
  // Compression only when asked and when this build can write .gz copies; this value drives every
  // copy below.
  const bool compress = request.compress && CanWriteGzipCopies();
  ReleaseSigning chosen = signing;
  chosen.serial = serial;
  // The serial ChooseSerial checked replaces the one given, so release.txt carries exactly it.
  chosen.hasSerial = true;
  if (!WriteReleaseFolder(request, chosen, patchFrom, gbkVersion, files, staging, compress, outcome)) return false;
  // fs::rename throws on failure, which PublishRelease catches; clearing staging afterwards keeps
  // the published folder from being removed.
  fs::rename(staging, destination);
  staging.clear();

  const fs::path updateIni = request.releaseRoot / "update.ini";
  const fs::path updateIniNext = request.releaseRoot / ".update.ini.publishing";
  // Patches=1 tells installers that patches.txt is there to ask for; without it they ask for
  // nothing more than before.
  const std::string patchesLine = outcome.patchCount > 0 ? "Patches=1\r\n" : "";
  // The new update.ini is written beside the old one and moved over it, so readers find the old or
  // the new file whole; Version carries the GBK bytes.
  if (!WriteTextFile(updateIniNext,
                     "[Version]\r\nFolder=" + request.folder + "\r\nVersion=" + gbkVersion + "\r\n" + patchesLine) ||
      !MoveFileOver(updateIniNext, updateIni)) {
    // The release folder stays published, but update.ini still names the older release.
    fs::remove(updateIniNext);
    outcome.error = "could not replace " + updateIni.u8string() + " (the release folder " + destination.u8string() +
                    " was written)";
    return false;
  }
  outcome.fileCount = files.size();
  return true;
}

}  // namespace

PublishOutcome PublishRelease(const ReleaseRequest& request, const ReleaseSigning& signing,
                              const std::vector<fs::path>& patchFrom) {
  PublishOutcome outcome;
  fs::path staging;
  // Filesystem calls that throw end here as an unpublished outcome carrying the exception's text.
  try {
    outcome.published = Publish(request, signing, patchFrom, outcome, staging);
  } catch (const std::exception& e) {
    outcome.published = false;
    outcome.error = e.what();
  }
  // staging is non-empty only when Publish stopped between creating it and renaming it; errors
  // removing it are ignored.
  if (!staging.empty()) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  }
  return outcome;
}
