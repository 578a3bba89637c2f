// The install record every thread of the installer shares.
//
// The string fields are written before the threads that read them start (serverUrl and
// downloadUrl by the install thread before it starts the workers), so their getters need no
// lock. `lock` guards `jobs` and every job in it; it is never held across a network transfer and
// no other lock is taken while it is held.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "digest/sha256.h"
#include "patch/patch_list_format.h"
#include "release/download_job.h"
#include "release/release_public_keys.h"
#include "framework/handle.h"
#include "installer_config.h"

// A critical section usable with std::lock_guard.
class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&section_); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void lock() { ::EnterCriticalSection(&section_); }
  void unlock() { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class InstallContext {
 public:
  InstallContext() = default;
  // Jobs still listed are left alone: a worker ended by force may have left the list mid-change,
  // and freeing it then could touch freed memory. The window frees them with ClearJobs when it
  // knows every worker ended normally.
  ~InstallContext() = default;
  InstallContext(const InstallContext&) = delete;
  InstallContext& operator=(const InstallContext&) = delete;

  // Also points the staging folder at <path>\data\update, unless the path is empty.
  void SetInstallDir(const std::string& path);
  void SetStagingDir(const std::string& path) { stagingDir = path; }
  void SetServerUrl(const std::string& url) { serverUrl = url; }
  void SetDownloadUrl(const std::string& url) { downloadUrl = url; }
  void SetProductId(const std::string& id) { productId = id; }
  void SetDeviceId(const std::string& id) { deviceId = id; }

  std::string GetInstallDir() const { return installDir; }
  std::string GetStagingDir() const { return stagingDir; }
  std::string GetServerUrl() const { return serverUrl; }
  std::string GetDownloadUrl() const { return downloadUrl; }
  std::string GetProductId() const { return productId; }
  std::string GetDeviceId() const { return deviceId; }

  // Frees every job and empties the list. The caller holds `lock`.
  void ClearJobs();

  std::string installDir;
  std::string stagingDir;
  std::string serverUrl;
  UniqueKernelHandle instanceMutex;
  std::string downloadUrl;
  std::string productId;
  std::string deviceId;
  CriticalSection lock;
  std::vector<DownloadJob*> jobs;  // in md5.txt line order; owned, see the destructor

  // The download hosts of the manifest cycle's fallback; the build's hosts unless a test points
  // the engine elsewhere before the install thread starts.
  std::string primaryHost = INSTALLER_PRIMARY_HOST;
  std::string secondaryHost = INSTALLER_SECONDARY_HOST;
  // Whether product files are asked for as gzip; the build's setting unless a test changes it
  // before the install thread starts.
  bool acceptGzip = INSTALLER_ACCEPT_GZIP != 0;

  // Signed releases (signed_release.h): the public keys the release must be signed with, the
  // executable's (release_public_keys.h) unless a test sets others before the install thread
  // starts ("" checks nothing). The install thread sets the other two when it accepts a release,
  // before the workers start.
  std::string releasePublicKeys = ReleasePublicKeys();
  bool releaseVerified = false;
  uint64_t releaseSerial = 0;
  // The lowest serial accepted on any machine: the build's unless a test sets another.
  uint64_t minimumReleaseSerial = INSTALLER_MINIMUM_RELEASE_SERIAL;
  // 1 for a machine-wide installation: the serial record then lives under HKEY_LOCAL_MACHINE,
  // else under HKEY_CURRENT_USER. Set before the install thread starts.
  int32_t perMachine = 0;
  // patches.txt as the verified release.txt names it (set with releaseVerified).
  bool patchListSigned = false;
  Sha256Digest patchListSha256{};
  uint64_t patchListSize = 0;

  // Updates by patch (patch_job.h): whether to use the patches a release offers, the build's
  // setting unless a test changes it before the install thread starts; and the release's offer,
  // written by the install thread before the workers start and only read after.
  bool usePatches = INSTALLER_PATCHES != 0;
  std::vector<PatchEntry> patches;
};
