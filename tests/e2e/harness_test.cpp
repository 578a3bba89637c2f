// The end-to-end harness itself: it must leave a clean prefix, and its clicks must reach the
// installer's skinned buttons and dialogs the way the mouse's do.
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <thread>

#include "e2e/instal_process.h"
#include "e2e/installation.h"
#include "app/instal_dlg.h"
#include "e2e/installer_driver.h"
#include "resources/resource.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kTimeoutMs = 30000;

TEST(Harness, CleaningThePrefixRemovesEveryLeftover) {
  ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
  const std::string extra = "C:\\harness 乗";
  ASSERT_TRUE(CopySampleProduct(kProposedInstallDir));
  ASSERT_TRUE(CopySampleProduct(extra + "\\Tolvar"));
  const ShortcutPaths links = Shortcuts();
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuProduct, links.startMenuUninstall})
    ASSERT_TRUE(CreateLink(link, std::string(kProposedInstallDir) + "\\main.exe")) << link;
  for (const RegistryKey& key : UninstallKeys()) ASSERT_TRUE(WriteRegistryText(key, "DisplayName", "Brenlo"));
  for (const RegistryKey& key : OlderEditionKeys())
    ASSERT_TRUE(WriteRegistryText(key, "UninstallString", "C:\\old\\setup.exe")) << key.Describe();
  ASSERT_TRUE(WriteBytes("c:\\log.txt", "x\n"));
  const std::string program = std::string(kProposedInstallDir) + "\\main.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(::CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
  ::CloseHandle(started.hThread);
  UniqueKernelHandle product(started.hProcess);

  CleanPrefix({extra});

  EXPECT_EQ(::WaitForSingleObject(product.get(), kTimeoutMs), WAIT_OBJECT_0) << "main.exe still runs";
  EXPECT_FALSE(FileExists("C:\\Maroven"));
  EXPECT_FALSE(FileExists(extra));
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuFolder})
    EXPECT_FALSE(FileExists(link)) << link;
  for (const RegistryKey& key : UninstallKeys()) EXPECT_FALSE(KeyExists(key)) << key.Describe();
  for (const RegistryKey& key : OlderEditionKeys()) EXPECT_FALSE(KeyExists(key)) << key.Describe();
  EXPECT_FALSE(FileExists("c:\\log.txt"));
  ::CoUninitialize();
}

TEST(Harness, AClickReachesASkinnedCheckBox) {
  CleanPrefix();
  InstalProcess installer;
  HWND window = installer.WaitForMainWindow(kTimeoutMs);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(CheckState(window, IDC_AGREE), 1) << "the agreement box starts ticked";
  ASSERT_TRUE(SendClick(window, IDC_AGREE));
  EXPECT_EQ(CheckState(window, IDC_AGREE), 0);
  ASSERT_TRUE(SendClick(window, IDC_AGREE));
  EXPECT_EQ(CheckState(window, IDC_AGREE), 1);
}

// The close button of the ready page asks first; the question's buttons are skinned too.
// The folder browser the installer shows, here on a thread of this process with the same flags:
// the harness picks a folder in it the way it does in the installer.
TEST(Harness, PicksAFolderInAShellFolderBrowser) {
  ScratchFolder scratch("harness_browser");
  const std::string folder = scratch / "选择 乗";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  std::string picked = "<cancelled>";
  std::thread browse([&picked] {
    ::OleInitialize(nullptr);
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.lpszTitle = "选择安装路径";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info)) {
      char path[MAX_PATH] = {};
      picked = ::SHGetPathFromIDListA(chosen, path) ? path : "<no path>";
      ::CoTaskMemFree(chosen);
    }
    ::OleUninitialize();
  });
  HWND browser = nullptr;
  const bool shown =
      WaitUntil([&] { return (browser = FindOtherDialog(::GetCurrentProcessId(), nullptr)) != nullptr; }, kTimeoutMs);
  if (!shown) {
    browse.detach();  // the thread is stuck where no test can reach it; the program ends soon
    FAIL() << "no folder browser";
  }
  EXPECT_TRUE(SelectBrowserFolder(browser, folder));
  ::PostMessageA(browser, WM_COMMAND, IDOK, 0);
  browse.join();
  EXPECT_EQ(picked, folder);
}

// The bar probe against the installer's own bar painting.
TEST(Harness, TheBarProbeReadsTheInstallersBar) {
  HDC screen = ::GetDC(nullptr);
  UniqueMemoryDc memory(::CreateCompatibleDC(screen));
  UniqueBitmap bitmap(::CreateCompatibleBitmap(screen, 600, 300));
  ::ReleaseDC(nullptr, screen);
  SelectedObject selected(memory.get(), bitmap.get());
  for (int fifths = 0; fifths <= 5; ++fifths) {
    const float fraction = fifths / 5.0f;
    SCOPED_TRACE(fraction);
    RECT all = {0, 0, 600, 300};
    ::FillRect(memory.get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    DrawProgressBar(memory.get(), fraction, 200, 277, 400, 283);
    const ScreenCapture page = CaptureDc(memory.get(), 0, 0, 600, 300);
    std::string problem;
    EXPECT_TRUE(BarShows(page, fraction, problem)) << problem;
    const float other = fifths == 5 ? 0.5f : fraction + 0.1f;
    EXPECT_FALSE(BarShows(page, other, problem)) << "a bar for " << fraction << " passes for " << other;
  }
}

}  // namespace
