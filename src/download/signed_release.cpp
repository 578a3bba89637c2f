/*
 * Checks a signed release before product files are fetched, then records its serial once it is
 * installed. CheckSignedRelease fetches release.txt and release.sig into the staging folder,
 * verifies the signature with the context's keys, parses the record and compares it with
 * update.ini, the job list and a serial floor. On acceptance it copies each file's SHA-256 onto
 * its job and notes the serial and the patch list's size and digest in the context.
 * FetchVerifiedJob then checks every fetched file against those digests. WriteReleaseSerial stores
 * the serial in version.ini and the registry, where ReadSerialRecord finds it as one input to a
 * later floor.
 */
#include "download/signed_release.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "files/folders.h"
#include "fetch/http_transfer.h"
#include "fetch/resume_sidecar.h"
#include "release/fetch_limits.h"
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

// Only a perMachine of exactly 1 selects the machine's hive; every other value, including other
// nonzero ones, selects the user's.
HKEY SerialRecordRoot(int32_t perMachine) { return perMachine == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The registry's record as it stands, "" when there is none or it is not text.
std::string ReadSerialRecord(int32_t perMachine) {
  char text[32] = {};
  DWORD size = sizeof text;
  // RRF_RT_REG_SZ refuses a value of another type, and a value longer than the 32-byte buffer
  // fails with ERROR_MORE_DATA; both read as no record.
  if (::RegGetValueA(SerialRecordRoot(perMachine), kReleaseSerialKey, kReleaseSerialValue, RRF_RT_REG_SZ, nullptr,
                     text, &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return text;
}

}  // namespace

bool SignedReleaseRequired(const InstallContext& context) { return !context.releasePublicKeys.empty(); }

ReleaseVerdict CheckSignedRelease(InstallContext& context, const std::string& downloadUrl) {
  const std::string stagingDir = context.GetStagingDir();
  const std::string textPath = ReleaseTextPath(stagingDir);
  const std::string signaturePath = ReleaseSignaturePath(stagingDir);
  FetchOptions textOptions;
  textOptions.byteLimit = FetchByteLimit(FetchedFile::ReleaseText);
  FetchOptions signatureOptions;
  signatureOptions.byteLimit = FetchByteLimit(FetchedFile::ReleaseSignature);
  if (!FetchToFile(downloadUrl + "/release.txt", textPath, textOptions) ||
      !FetchToFile(downloadUrl + "/release.sig", signaturePath, signatureOptions)) {
    return ReleaseVerdict::Missing;
  }
  const std::string text = ReadWholeFile(textPath, kMaxReleaseTextBytes);
  // The limit is one byte past the expected signature size, so a longer file stays longer than a
  // signature rather than being read as one of the right size.
  const std::string signature = ReadWholeFile(signaturePath, kReleaseSignatureBytes + 1);
  std::vector<ReleasePublicKey> keys;
  // The signature is verified before the text is parsed, so no field of an unsigned text is ever
  // acted on.
  if (!ParseReleasePublicKeys(context.releasePublicKeys, keys) || !ReleaseSignatureVerifies(text, signature, keys)) {
    return ReleaseVerdict::BadSignature;
  }
  ReleaseRecord release;
  if (!ParseReleaseRecord(text, release)) return ReleaseVerdict::Malformed;

  const std::string updateIni = ReleaseDescriptionPath(stagingDir);
  const uint64_t floor =
      ReleaseSerialFloor(context.minimumReleaseSerial, ReadSerialRecord(context.perMachine),
                         ReadManifestText(VersionRecordPath(stagingDir), kReleaseSection, kSerialKey));
  // The lock covers both the comparison and the copying of digests below, so the job list cannot
  // change between them.
  std::lock_guard<CriticalSection> guard(context.lock);
  const std::vector<const DownloadJob*> jobs(context.jobs.begin(), context.jobs.end());
  const ReleaseVerdict verdict =
      CompareRelease(release, context.GetProductId(), ReadManifestText(updateIni, "Version", "Folder"),
                     ReadManifestText(updateIni, "Version", "Version"), jobs, floor);
  if (verdict != ReleaseVerdict::Accepted) return verdict;
  // Each release.files[i] is paired with jobs[i] by position, so an Accepted verdict must mean the
  // record lists the same files in the same order and count as the jobs.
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
  // Without a report, every failure, including one over the byte limit, reads "transfer failed".
  if (!transferred) return options.report && options.report->overLimit ? "larger than listed" : "transfer failed";
  // MD5 is checked first, so a file wrong in both digests reports "wrong MD5"; a job without a
  // SHA-256 skips the second check.
  const char* problem = !JobHasDigest(job, md5)                     ? "wrong MD5"
                        : job.hasSha256 && sha256 != job.sha256 ? "wrong SHA-256"
                                                                : "";
  if (*problem != '\0') {
    // Nothing unverified stays under a product file's name, where a later step might take it.
    ::DeleteFileA(path.c_str());
    DropResumeRecord(path);
  }
  return problem;
}

void WriteReleaseSerial(const InstallContext& context, const std::string& folder) {
  if (!context.releaseVerified) return;
  const std::string path = VersionRecordPath(folder);
  // The version.ini is written even when the registry below keeps its higher serial; only the
  // registry is guarded.
  MakeSureFolderPathExists(path);
  const std::string serial = std::to_string(context.releaseSerial);
  ::WritePrivateProfileStringA(kReleaseSection, kSerialKey, serial.c_str(), path.c_str());
  // The machine's record only ever grows: another installation may have accepted a newer one.
  if (ReleaseSerialFloor(context.releaseSerial, ReadSerialRecord(context.perMachine), "") > context.releaseSerial) {
    return;
  }
  ::RegSetKeyValueA(SerialRecordRoot(context.perMachine), kReleaseSerialKey, kReleaseSerialValue, REG_SZ,
                    serial.c_str(), static_cast<DWORD>(serial.size() + 1));
}
