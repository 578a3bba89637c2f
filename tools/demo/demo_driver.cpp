// The demo's driver: runs the real Instal.exe and clicks through an installation as a person
// would (ready page, 快速安装, installing page, finished page, 立即体验), saves a capture of each
// page, and writes what it saw and what the installation left for tools/demo/report.py.
//
//   demo_driver.exe <output folder> [--fresh] [--outage | --tampered] [--inspect]
//   demo_driver.exe --trust-root <DER certificate>
//
// The folder receives findings.txt and the captures (<name>.bmp). INSTALLER_BINARY_DIR and
// INSTALLER_SOURCE_DIR name the build (for Instal.exe) and the source tree (for the pictures the
// pages must show). --fresh: an earlier installation is removed first (folder, shortcuts,
// uninstall entry). --outage: once the first files have arrived the driver creates
// <folder>\cut-network, expects the network to go away for a while (tools/demo.sh stops the
// download host and starts it again), captures the connection-failure line and waits for the
// recovery. --tampered: the script serves a signed release with one file tampered; the driver
// captures the connection-failure line that its refusal shows (tampered-file-refused), watches
// the installer keep refusing it for a few seconds without finishing, and ends the installer.
// --inspect: clicks nothing and reports the installation that is there.
// --trust-root: adds a root certificate to the current user's Root store of the prefix (the
// demo's HTTPS hosts use a certificate it signed) and ends.
// Exit status: 0 when every step was seen, 1 otherwise (findings.txt then says which failed), 2
// for a bad command line.
#include <windows.h>

#include <objbase.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/progress_status.h"
#include "e2e/instal_process.h"
#include "framework/handle.h"
#include "e2e/installation.h"
#include "e2e/installer_driver.h"
#include "installation_findings.h"
#include "resources/resource.h"
#include "support/child_process.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kStepTimeoutMs = 60000;
// Bounds that only catch a hang: a whole installation on loopback takes seconds.
constexpr DWORD kInstallTimeoutMs = 300000;
constexpr DWORD kOutageTimeoutMs = 120000;
// The buttons and texts paint after the background they lie on.
constexpr DWORD kSettleMs = 500;
// How long the demo shows a tampered file being refused again and again.
constexpr DWORD kRefusalWatchMs = 5000;

struct Options {
  std::string folder;
  bool fresh = false;
  bool outage = false;
  bool tampered = false;
  bool inspect = false;
};

class Demo {
 public:
  Demo(const Options& options, Findings& findings) : options_(options), findings_(findings) {}
  int Run();

 private:
  bool SavePage(HWND window, int page, const char* name);
  int RideOutOutage(HWND window, DWORD clicked);
  int WatchRefusal(InstalProcess& installer, HWND window, DWORD clicked);
  int Launch(InstalProcess& installer, HWND window);

  const Options& options_;
  Findings& findings_;
};

void Pause(DWORD milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

// Some files have arrived: the bar is no longer empty.
bool ShowsProgress(HWND window) {
  const std::string text = DialogItemText(window, IDC_PROGRESS_TEXT);
  return !text.empty() && text != "...0%";
}

bool ShowsFailureLine(HWND window) { return DialogItemText(window, IDC_STATUS) == kNetworkFailureLine; }

// Saves a capture of the window as <folder>\<name>.bmp once the page shows its picture where
// nothing covers it. False when the window left the page or did not paint it in time; the capture
// is saved regardless, to show what was there.
bool Demo::SavePage(HWND window, int page, const char* name) {
  const ScreenCapture artwork = PageArtwork(page);
  std::string difference;
  const bool painted = WaitUntil(
      [&] { return ShownPage(window) != page || ShowsPageArtwork(CaptureWindow(window), page, artwork, difference); },
      kStepTimeoutMs);
  Pause(kSettleMs);
  const bool saved = CaptureWindow(window).SaveBmp(options_.folder + "\\" + name + ".bmp");
  const bool shown = painted && saved && ShownPage(window) == page && artwork.width > 0;
  findings_.Add(shown ? "shot" : "missed", name);
  return shown;
}

int Demo::RideOutOutage(HWND window, DWORD clicked) {
  // A few files first, so that the cut falls into the middle of the download.
  if (!WaitUntil([&] { return ShownPage(window) != kInstallingPage || ShowsProgress(window); }, kStepTimeoutMs) ||
      ShownPage(window) != kInstallingPage)
    return findings_.Fail("the download ended before the network could be cut: " + DescribeInstaller(window));
  findings_.Add("cut_at", DialogItemText(window, IDC_PROGRESS_TEXT));
  std::ofstream(options_.folder + "\\cut-network") << "cut\n";

  if (!WaitUntil([&] { return !::IsWindow(window) || ShowsFailureLine(window); }, kOutageTimeoutMs) ||
      !::IsWindow(window))
    return findings_.Fail("no connection-failure line: " + DescribeInstaller(window));
  const DWORD failed = ::GetTickCount();
  findings_.Add("failure_line_after", Seconds(failed - clicked));
  SavePage(window, kInstallingPage, "network-failure");

  if (!WaitUntil([&] { return !::IsWindow(window) || !ShowsFailureLine(window); }, kOutageTimeoutMs))
    return findings_.Fail("the failure line stayed: " + DescribeInstaller(window));
  findings_.Add("failure_line_for", Seconds(::GetTickCount() - failed));
  return 0;
}

int Demo::WatchRefusal(InstalProcess& installer, HWND window, DWORD clicked) {
  if (!WaitUntil([&] { return !::IsWindow(window) || ShowsFailureLine(window); }, kStepTimeoutMs) ||
      !::IsWindow(window))
    return findings_.Fail("no connection-failure line for the tampered file: " + DescribeInstaller(window));
  findings_.Add("failure_line_after", Seconds(::GetTickCount() - clicked));
  SavePage(window, kInstallingPage, "tampered-file-refused");
  Pause(kRefusalWatchMs);
  if (ShownPage(window) != kInstallingPage) return findings_.Fail("the tampered release was installed");
  findings_.Add("refused_for", Seconds(kRefusalWatchMs));
  findings_.Add("refused_at", DialogItemText(window, IDC_PROGRESS_TEXT));
  // A person would close the window; ending the process leaves the same nothing installed.
  UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, installer.id()));
  if (process) ::TerminateProcess(process.get(), 3);
  installer.WaitForExit(kStepTimeoutMs);
  return 0;
}

int Demo::Launch(InstalProcess& installer, HWND window) {
  if (!PostClick(window, IDC_LAUNCH)) return findings_.Fail("no 立即体验 button");
  if (!installer.WaitForExit(kStepTimeoutMs)) return findings_.Fail("立即体验 did not end the installer");
  HWND product = nullptr;
  if (!WaitUntil([&] { return (product = ::FindWindowA(kProductWindowClass, nullptr)) != nullptr; }, kStepTimeoutMs))
    return findings_.Fail("立即体验 started no product window");
  findings_.Add("product_window", WindowText(product));
  EndProcessesNamed("main.exe");
  return 0;
}

int Demo::Run() {
  std::string earlier = InstalledFolder();
  if (options_.inspect) {
    if (!earlier.empty()) AddInstallation(findings_, earlier, 0);
    return 0;
  }
  if (options_.fresh) {
    // Only a folder that holds the product is removed whole; the entry might name anything.
    std::vector<std::string> folders;
    if (!earlier.empty() && FileExists(earlier + "\\main.exe") && FileExists(earlier + "\\capital.ini"))
      folders.push_back(earlier);
    CleanPrefix(folders);
    if (!earlier.empty()) findings_.Add("removed_installation", earlier);
    earlier = InstalledFolder();
  }
  findings_.Add("earlier_installation", earlier);

  InstalProcess installer;
  if (!installer.started()) return findings_.Fail("cannot start " + InstalProcess::ExecutablePath());
  HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
  if (!window) return findings_.Fail("no installer window");
  if (!WaitForPage(window, kReadyPage, kStepTimeoutMs))
    return findings_.Fail("no ready page: " + DescribeInstaller(window));
  const std::string dir = DialogItemText(window, IDC_INSTALL_DIR);
  if (!SavePage(window, kReadyPage, "ready-page")) return findings_.Fail("the ready page did not show its picture");

  if (!PostClick(window, IDC_INSTALL)) return findings_.Fail("no 快速安装 button");
  const DWORD clicked = ::GetTickCount();
  // With nothing to download the installing page may last a single timer tick.
  if (!WaitUntil([&] { return !::IsWindow(window) || ShownPage(window) != kReadyPage; }, kStepTimeoutMs) ||
      !::IsWindow(window))
    return findings_.Fail("快速安装 did not leave the ready page: " + DescribeInstaller(window));
  if (options_.tampered) return WatchRefusal(installer, window, clicked);
  if (options_.outage) {
    if (const int status = RideOutOutage(window, clicked)) return status;
  } else if (ShownPage(window) == kInstallingPage) {
    WaitUntil([&] { return ShownPage(window) != kInstallingPage || ShowsProgress(window); }, kStepTimeoutMs);
    SavePage(window, kInstallingPage, "installing-page");
  } else {
    findings_.Add("missed", "installing-page");
  }

  if (!WaitForPage(window, kFinishedPage, kInstallTimeoutMs))
    return findings_.Fail("no finished page: " + DescribeInstaller(window));
  findings_.Add("click_to_finished", Seconds(::GetTickCount() - clicked));
  if (!SavePage(window, kFinishedPage, "finished-page"))
    return findings_.Fail("the finished page did not show its picture");
  AddInstallation(findings_, dir, kStepTimeoutMs);
  return Launch(installer, window);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--fresh") {
      options.fresh = true;
    } else if (flag == "--outage") {
      options.outage = true;
    } else if (flag == "--tampered") {
      options.tampered = true;
    } else if (flag == "--inspect") {
      options.inspect = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Wine asks nobody before the Root store changes; Windows would ask the user.
int TrustRoot(const std::string& derPath) {
  std::ifstream in(derPath, std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (der.empty() || !::CertAddEncodedCertificateToSystemStoreA("Root", reinterpret_cast<const BYTE*>(der.data()),
                                                                 static_cast<DWORD>(der.size()))) {
    std::fprintf(stderr, "demo_driver: could not add %s to the Root store\n", derPath.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--trust-root") return TrustRoot(argv[2]);
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: demo_driver.exe <output folder> [--fresh] [--outage | --tampered] [--inspect]\n"
                 "       demo_driver.exe --trust-root <DER certificate>\n");
    return 2;
  }
  ::CreateDirectoryA(options.folder.c_str(), nullptr);
  Findings findings(options.folder + "\\findings.txt");
  if (!findings.valid()) {
    std::fprintf(stderr, "demo_driver: cannot write %s\\findings.txt\n", options.folder.c_str());
    return 1;
  }
  if (FAILED(::CoInitialize(nullptr))) return findings.Fail("COM did not start");
  const int status = Demo(options, findings).Run();
  ::CoUninitialize();
  return status;
}
