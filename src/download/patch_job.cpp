#include "download/patch_job.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "download/manifests.h"
#include "fetch/fetch_sink.h"
#include "fetch/resume_sidecar.h"
#include "log/install_log.h"
#include "patch/cached_source.h"
#include "patch/patch_files.h"
#include "patch/patch_list_format.h"
#include "release/job_list_format.h"
#include "release/url_rules.h"

const char kNoPatch[] = "no patch";

namespace {

// Hands each decoded window to the staging file's sink, which writes and hashes it, and ends the
// decoding when the phase is stopped.
class SinkTarget : public VcdiffTarget {
 public:
  SinkTarget(FetchSink& sink, const std::atomic<bool>* stop) : sink_(sink), stop_(stop) {}
  bool Write(const uint8_t* data, size_t length) override {
    if (stop_ && stop_->load()) return false;
    return sink_.Write(reinterpret_cast<const char*>(data), static_cast<uint32_t>(length));
  }

 private:
  FetchSink& sink_;
  const std::atomic<bool>* stop_;
};

bool SomePendingJobIsInstalled(InstallContext& context) {
  const std::string installDir = context.GetInstallDir();
  std::lock_guard<CriticalSection> guard(context.lock);
  for (const DownloadJob* job : context.jobs) {
    if (job->state != Pending) continue;
    const DWORD attributes = ::GetFileAttributesA(LocalFilePath(installDir, job->relativePath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  }
  return false;
}

bool MatchesSignedList(const InstallContext& context, const std::string& text) {
  if (!context.releaseVerified) return true;
  Sha256 sha;
  sha.Update(text.data(), text.size());
  return context.patchListSigned && text.size() == context.patchListSize && sha.Finish() == context.patchListSha256;
}

// The patch's own bytes lie in the staging folder only while it is applied; the name is one no
// product file has.
std::string PatchDownloadPath(const std::string& stagingDir, const Digest& source, const DownloadJob& job) {
  const Digest target = {job.digest[0], job.digest[1], job.digest[2], job.digest[3]};
  return stagingDir + "\\~" + DigestToRfcHex(source) + "-" + DigestToRfcHex(target) + ".vcdiff";
}

VcdiffResult ApplyPatch(const std::string& patchPath, const std::string& installed, uint64_t installedSize,
                        const std::string& staged, const DownloadJob& job, const std::atomic<bool>* stop, Md5& md5, Sha256& sha256) {
  FileVcdiffInput patch(patchPath);
  FileVcdiffSource file(installed);
  if (!patch.IsOpen() || !file.IsOpen()) return VcdiffResult::SourceUnreadable;
  // A partial whole file from an earlier try would be continued from a record that no longer
  // fits it.
  DropResumeRecord(staged);
  FetchSink sink(staged, &md5, false, job.hasSha256 ? &sha256 : nullptr);
  if (!sink.IsOpen() || !sink.Begin(BodyPlacement::FromZero, 0)) return VcdiffResult::TargetUnwritable;
  CachedVcdiffSource source(file, installedSize);
  SinkTarget target(sink, stop);
  return DecodeVcdiff(patch, source, installedSize, target, job.size());
}

}  // namespace

void LoadReleasePatches(InstallContext& context, const std::string& downloadUrl) {
  context.patches.clear();
  // Only a release whose update.ini announces patches is asked for its list, and a signed one
  // must name it too: any other installation requests nothing more than before.
  const std::string stagingDir = context.GetStagingDir();
  const bool announced = ReadManifestText(ReleaseDescriptionPath(stagingDir), "Version", "Patches") == "1";
  if (!context.usePatches || !announced || (context.releaseVerified && !context.patchListSigned) ||
      !SomePendingJobIsInstalled(context)) {
    return;
  }
  const std::string path = stagingDir + "\\patches.txt";
  FetchOptions listOptions;
  listOptions.byteLimit = kMaxPatchListBytes;
  const bool fetched = FetchToFile(downloadUrl + "/patches.txt", path, listOptions);
  const std::string text = fetched ? ReadWholeFile(path, kMaxPatchListBytes + 1) : std::string();
  ::DeleteFileA(path.c_str());
  if (!fetched) {
    LogLine("no patches offered");
    return;
  }
  if (text.size() > kMaxPatchListBytes || !MatchesSignedList(context, text)) {
    LogLine("patches.txt refused: not the list the release describes");
    return;
  }
  context.patches = ParsePatchList(text);
  LogLine(std::to_string(context.patches.size()) + " patches offered");
}

std::string StageByPatch(const InstallContext& context, const DownloadJob& job, const FetchOptions& options,
                         FetchReport& report) {
  if (context.patches.empty() || job.tries != 1) return kNoPatch;
  const std::string installed = LocalFilePath(context.GetInstallDir(), job.relativePath);
  Digest installedDigest{};
  uint64_t installedSize = 0;
  if (!DigestOfFile(installed, installedDigest, installedSize)) return kNoPatch;
  const PatchEntry* entry = FindPatch(context.patches, job.relativePath, installedDigest, installedSize);
  if (!entry) return kNoPatch;

  const std::string stagingDir = context.GetStagingDir();
  const std::string patchPath = PatchDownloadPath(stagingDir, installedDigest, job);
  FetchOptions patchOptions = options;
  patchOptions.resumable = false;
  patchOptions.acceptGzip = context.acceptGzip;
  patchOptions.report = &report;
  patchOptions.byteLimit = entry->patchSize;
  // The digest of the patch itself means nothing; asking for it lets the transfer accept a
  // compressed answer, whose cut or corrupt body the decoder and the file's digests catch.
  Digest ignored{};
  const std::string url = ProductFileUrl(context.GetDownloadUrl(), PatchRelativePath(job.relativePath, installedDigest));
  if (!FetchToFileAndDigest(url, patchPath, ignored, patchOptions)) {
    ::DeleteFileA(patchPath.c_str());
    return "patch transfer failed";
  }
  // The list gives the patch's size: another one is not the patch it offers.
  WIN32_FILE_ATTRIBUTE_DATA fetched{};
  if (!::GetFileAttributesExA(patchPath.c_str(), GetFileExInfoStandard, &fetched) ||
      ((static_cast<uint64_t>(fetched.nFileSizeHigh) << 32) | fetched.nFileSizeLow) != entry->patchSize) {
    ::DeleteFileA(patchPath.c_str());
    return "patch of another size than listed";
  }
  Md5 md5;
  Sha256 sha256;
  const VcdiffResult result = ApplyPatch(patchPath, installed, installedSize,
                                         LocalFilePath(stagingDir, job.relativePath), job, options.stop, md5,
                                         sha256);
  ::DeleteFileA(patchPath.c_str());
  if (result != VcdiffResult::Decoded) return std::string("patch ") + VcdiffResultName(result);
  if (!JobHasDigest(job, md5.Finish())) return "patched file: wrong MD5";
  if (job.hasSha256 && sha256.Finish() != job.sha256) return "patched file: wrong SHA-256";
  return std::string();
}
