// A whole installation of the published sample product by the real Instal.exe from nginx with
// compression on (gzip_static), on the build's download hosts; nginx_install_test.sh starts
// nginx around this program and afterwards checks the bytes nginx logged for every file.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/instal_process.h"
#include "e2e/installation.h"
#include "e2e/installer_driver.h"
#include "resources/resource.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kFinishTimeoutMs = 120000;

TEST(NginxInstall, InstallsEveryFileByteForByteFromCompressedCopies) {
  ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
  CleanPrefix();
  {
    InstalProcess installer;
    HWND window = installer.WaitForMainWindow(kStartTimeoutMs);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_EQ(DialogItemText(window, IDC_INSTALL_DIR), kProposedInstallDir);
    ASSERT_TRUE(PostClick(window, IDC_INSTALL));
    ASSERT_TRUE(WaitForPage(window, kFinishedPage, kFinishTimeoutMs)) << DescribeInstaller(window);
    for (const std::string& file : FilesBelow(SampleProductDir())) {
      const std::string installed = ReadBytes(std::string(kProposedInstallDir) + "\\" + file);
      const std::string built = ReadBytes(SampleProductDir() + "\\" + file);
      EXPECT_TRUE(installed == built) << file << ": " << installed.size() << " bytes installed, " << built.size()
                                      << " published";
    }
    ASSERT_TRUE(PostClick(window, IDC_CLOSE));
    EXPECT_TRUE(installer.WaitForExit(kStartTimeoutMs)) << "the finished page's close button did not end it";
  }
  CleanPrefix();
  ::CoUninitialize();
}

}  // namespace
