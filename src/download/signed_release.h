// Signed releases in the download phase, for a build made with INSTALLER_RELEASE_PUBLIC_KEY:
// after md5.txt, release.txt and release.sig are fetched and checked before any product file
// is; every file must then match its SHA-256 as well as its MD5; the installed release's serial
// is recorded. A build without keys calls none of this and fetches nothing more.
#pragma once

#include <cstdint>
#include <string>

#include "release/download_job.h"
#include "fetch/http_transfer.h"
#include "download/install_context.h"
#include "release/release_rules.h"

// Whether this installation must find a signed release: true whenever keys were configured,
// also when none of them can be read (then no release is ever accepted).
bool SignedReleaseRequired(const InstallContext& context);

// Fetches release.txt and release.sig from downloadUrl into the staging folder and checks them:
// the signature against the context's keys, then CompareRelease against the update.ini and the
// job list already loaded there, the context's product id and the serial floor (the context's
// minimum, the registry's record and the staging folder's version.ini).
// On Accepted every job gets its SHA-256 and the context notes the release's serial. Install
// thread, before the workers start; takes the list's lock.
ReleaseVerdict CheckSignedRelease(InstallContext& context, const std::string& downloadUrl);

// Fetches a job's file into path and verifies it from the bytes as they arrive: its MD5 and, for
// a job with a SHA-256, its SHA-256. "" when the file is verified, else what failed ("transfer
// failed", "larger than listed", "wrong MD5", "wrong SHA-256"), for the log; a file that does not match fails like a
// failed transfer and is deleted at once, with its resume record. The caller bounds the fetch by
// the job's listed size (options.byteLimit, see fetch_limits.h).
std::string FetchVerifiedJob(const std::string& url, const std::string& path, const DownloadJob& job,
                             const FetchOptions& options = FetchOptions());

// Records the serial of a verified release as [Release] Serial in folder + "\version.ini", and
// in the registry (kReleaseSerialKey, below the context's root) unless a higher one is there;
// nothing when the installed release was not a verified signed one.
void WriteReleaseSerial(const InstallContext& context, const std::string& folder);
