#include "download/signed_release.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "files/folders.h"
#include "fetch/http_transfer.h"
#include "release/job_list_format.h"
#include "download/manifests.h"
#include "release/release_record.h"
#include "release/release_signature.h"
#include "release/url_rules.h"

namespace {

constexpr char kReleaseSection[] = "Release";
constexpr char kSerialKey[] = "Serial";

std::string ReleaseTextPath(const std::string& stagingDir) { return stagingDir + "\\release.txt"; }
std::string ReleaseSignaturePath(const std::string& stagingDir) { return stagingDir + "\\release.sig"; }

bool ReadInstalledSerial(const std::string& stagingDir, uint64_t& serial) {
  return ParseReleaseSerial(ReadManifestText(VersionRecordPath(stagingDir), kReleaseSection, kSerialKey), serial);
}

}  // namespace

bool SignedReleaseRequired(const InstallContext& context) { return !context.releasePublicKeys.empty(); }

ReleaseVerdict CheckSignedRelease(InstallContext& context, const std::string& downloadUrl) {
  const std::string stagingDir = context.GetStagingDir();
  const std::string textPath = ReleaseTextPath(stagingDir);
  const std::string signaturePath = ReleaseSignaturePath(stagingDir);
  if (!FetchToFile(downloadUrl + "/release.txt", textPath) ||
      !FetchToFile(downloadUrl + "/release.sig", signaturePath)) {
    return ReleaseVerdict::Missing;
  }
  const std::string text = ReadWholeFile(textPath, 2 * kMaxJobListBytes);
  const std::string signature = ReadWholeFile(signaturePath, kReleaseSignatureBytes + 1);
  std::vector<ReleasePublicKey> keys;
  if (!ParseReleasePublicKeys(context.releasePublicKeys, keys) || !ReleaseSignatureVerifies(text, signature, keys)) {
    return ReleaseVerdict::BadSignature;
  }
  ReleaseRecord release;
  if (!ParseReleaseRecord(text, release)) return ReleaseVerdict::Malformed;

  const std::string updateIni = ReleaseDescriptionPath(stagingDir);
  uint64_t installedSerial = 0;
  const bool hasInstalledSerial = ReadInstalledSerial(stagingDir, installedSerial);
  std::lock_guard<CriticalSection> guard(context.lock);
  const std::vector<const DownloadJob*> jobs(context.jobs.begin(), context.jobs.end());
  const ReleaseVerdict verdict =
      CompareRelease(release, ReadManifestText(updateIni, "Version", "Folder"),
                     ReadManifestText(updateIni, "Version", "Version"), jobs, hasInstalledSerial, installedSerial);
  if (verdict != ReleaseVerdict::Accepted) return verdict;
  for (size_t i = 0; i < context.jobs.size(); ++i) {
    context.jobs[i]->hasSha256 = true;
    context.jobs[i]->sha256 = release.files[i].sha256;
  }
  context.releaseVerified = true;
  context.releaseSerial = release.serial;
  context.patchListSigned = release.hasPatchList;
  context.patchListSha256 = release.patchListSha256;
  context.patchListSize = release.patchListSize;
  return verdict;
}

std::string FetchVerifiedJob(const std::string& url, const std::string& path, const DownloadJob& job,
                             const FetchOptions& options) {
  Digest md5{};
  Sha256Digest sha256{};
  const bool transferred = job.hasSha256 ? FetchToFileAndDigests(url, path, md5, sha256, options)
                                         : FetchToFileAndDigest(url, path, md5, options);
  if (!transferred) return "transfer failed";
  if (!JobHasDigest(job, md5)) return "wrong MD5";
  if (job.hasSha256 && sha256 != job.sha256) return "wrong SHA-256";
  return std::string();
}

void WriteReleaseSerial(const InstallContext& context, const std::string& folder) {
  if (!context.releaseVerified) return;
  const std::string path = VersionRecordPath(folder);
  MakeSureFolderPathExists(path);
  const std::string serial = std::to_string(context.releaseSerial);
  ::WritePrivateProfileStringA(kReleaseSection, kSerialKey, serial.c_str(), path.c_str());
}
