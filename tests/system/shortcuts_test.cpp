// The shortcut steps in the prefix's real shell folders. Every link, folder and log line a test
// makes is put back as it was when the test ends.
#include "system/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "files/folders.h"
#include "framework/com_ptr.h"
#include "support/scratch_folder.h"

namespace {

// The log the shortcut steps append to; log_ snapshots it in SetUp, so each test compares its
// content against that snapshot plus the lines it expects.
const char kLog[] = "c:\\log.txt";
// Joined to the start-menu folder as ANSI text in the link paths; test 650 checks separately how
// the file system stores the name in UTF-16.
const std::string kUninstallLink = "完全卸载.lnk";

// Yields an empty string when the shell cannot resolve the id, which SetUp asserts against.
std::string FolderPath(int csidl) {
  char path[MAX_PATH] = {};
  return SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

// The buffer gets one wide character per ANSI byte plus the terminator; the returned length counts
// that terminator, so one is dropped, and a failed conversion (0) leaves an empty string.
std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size() + 1, L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length - 1 : 0);
  return wide;
}

// The names in a folder as the file system holds them, in UTF-16.
std::vector<std::wstring> NamesIn(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // The wide API is used so the names come back as UTF-16 regardless of the ANSI code page.
  UniqueFind find(::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found));
  // A folder that does not exist yields an empty list instead of an error.
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.get(), &found));
  // Sorted so the result can be compared with With() without depending on the file system's order.
  std::sort(names.begin(), names.end());
  return names;
}

// Builds the sorted name list a folder should hold afterwards: a name already present is not added
// twice, so a desktop that already had "Brenlo.lnk" still expects one.
std::vector<std::wstring> With(std::vector<std::wstring> names, std::initializer_list<const wchar_t*> added) {
  for (const wchar_t* name : added) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct LinkInfo {
  bool loaded = false;
  std::string target;
  int showCmd = 0;
  std::string arguments;
  std::string workingDirectory;
};

// Any failure to create the link object, get IPersistFile or load the file returns loaded=false
// with every field empty.
LinkInfo ReadLink(const std::string& path) {
  LinkInfo info;
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.put()))) ||
      FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))) ||
      FAILED(file->Load(Wide(path).c_str(), STGM_READ))) {
    return info;
  }
  info.loaded = true;
  char text[MAX_PATH] = {};
  // SLGP_RAWPATH returns the stored path without expanding environment strings.
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  info.target = text;
  link->GetShowCmd(&info.showCmd);
  // Cleared before each getter so a getter that writes nothing leaves an empty field instead of
  // the previous one's text.
  text[0] = '\0';
  link->GetArguments(text, MAX_PATH);
  info.arguments = text;
  text[0] = '\0';
  link->GetWorkingDirectory(text, MAX_PATH);
  info.workingDirectory = text;
  return info;
}

// "<absent>" tells a missing log apart from an empty one.
std::string FileState(const std::string& path) { return FileExists(path) ? ReadBytes(path) : "<absent>"; }

// A file's bytes, or its absence, put back when the object goes.
class RestoredFile {
 public:
  // The file's state is captured at construction, before the test changes anything.
  explicit RestoredFile(const std::string& path)
      : path_(path), existed_(FileExists(path)), bytes_(existed_ ? ReadBytes(path) : std::string()) {}
  RestoredFile(const RestoredFile&) = delete;
  RestoredFile& operator=(const RestoredFile&) = delete;
  ~RestoredFile() {
    if (existed_) {
      WriteBytes(path_, bytes_);
    } else {
      ::DeleteFileA(path_.c_str());
    }
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string path_;
  bool existed_;
  std::string bytes_;
};

// Returns TRUE to keep enumerating; only visible windows owned by this process are kept, which is
// where a message box raised by the pin thread would appear.
BOOL CALLBACK CollectVisibleWindowOfThisProcess(HWND window, LPARAM found) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

// The top-level windows of this process that are visible.
std::vector<HWND> VisibleWindowsOfThisProcess() {
  std::vector<HWND> windows;
  ::EnumWindows(CollectVisibleWindowOfThisProcess, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::string Caption(HWND window) {
  char text[256] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM must be initialized on this thread for ReadLink's CoCreateInstance and for the shortcut
    // steps the tests call here.
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    desktop_ = FolderPath(CSIDL_DESKTOPDIRECTORY);
    const std::string appData = FolderPath(CSIDL_APPDATA);
    startMenu_ = FolderPath(CSIDL_STARTMENU);
    ASSERT_FALSE(desktop_.empty() || appData.empty() || startMenu_.empty());
    quickLaunch_ = appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
    menuFolder_ = startMenu_ + "\\Brenlo";

    // The folders the steps may create, including the parents of the quick-launch folder, handed
    // to added_ before any test runs.
    for (const std::string& folder : {appData + "\\Microsoft", appData + "\\Microsoft\\Internet Explorer",
                                      quickLaunch_, menuFolder_, FolderPath(CSIDL_PROGRAMS) + "\\Brenlo"}) {
      added_.WatchFor(folder);
    }
    // Each link is snapshotted and then deleted, so every test starts without it and the original
    // comes back at TearDown.
    for (const std::string& link : {desktop_ + "\\Brenlo.lnk", quickLaunch_ + "\\Brenlo.lnk",
                                    menuFolder_ + "\\Brenlo.lnk", menuFolder_ + "\\" + kUninstallLink}) {
      restored_.push_back(std::make_unique<RestoredFile>(link));
      ::DeleteFileA(link.c_str());
    }
    log_ = std::make_unique<RestoredFile>(kLog);
  }
  // The log and links are put back before COM is uninitialized; added_ and install_ go later, with
  // the fixture itself.
  void TearDown() override {
    log_.reset();
    restored_.clear();
    ::CoUninitialize();
  }

  // The file name must start with a backslash, e.g. Target("\\main.exe") is the install path
  // followed by "\main.exe".
  std::string Target(const char* file) const { return install_.path() + file; }

  ScratchFolder install_{"shortcuts_install"};
  std::string desktop_;
  std::string quickLaunch_;
  std::string startMenu_;
  std::string menuFolder_;
  AddedFolders added_;  // declared before the links: the folders go after them
  std::vector<std::unique_ptr<RestoredFile>> restored_;
  std::unique_ptr<RestoredFile> log_;
};

TEST_F(ShortcutsTest, ResolvesTheShellFolders) {
  EXPECT_EQ(GetShellFolder(CSIDL_DESKTOP), desktop_);
  EXPECT_EQ(GetShellFolder(CSIDL_STARTMENU), startMenu_);
  EXPECT_EQ(GetQuickLaunchFolder(), quickLaunch_);
  EXPECT_EQ(GetShellFolder(0x7F), "") << "an id the shell does not know";
}

TEST_F(ShortcutsTest, AnUntickedDesktopBoxWritesNoLinkAndNoLog) {
  const std::vector<std::wstring> before = NamesIn(desktop_);
  const std::string logBefore = FileState(kLog);
  CreateDesktopShortcut(install_.path(), false);
  EXPECT_EQ(NamesIn(desktop_), before);
  EXPECT_EQ(FileState(kLog), logBefore);
}

// The six log lines all come from the desktop step, three per run: the folder, the target and
// "OK!"; the quick-launch and start-menu steps add none.
TEST_F(ShortcutsTest, TwoRunsLeaveOneLinkOfEachNameAndSixLogLines) {
  const std::vector<std::wstring> desktopBefore = NamesIn(desktop_);
  const std::vector<std::wstring> quickLaunchBefore = NamesIn(quickLaunch_);
  for (int run = 0; run < 2; ++run) {
    CreateDesktopShortcut(install_.path(), true);
    CreateQuickLaunchShortcut(install_.path(), true);
    CreateStartMenuShortcuts(install_.path());
  }
  EXPECT_EQ(NamesIn(desktop_), With(desktopBefore, {L"Brenlo.lnk"}));
  EXPECT_EQ(NamesIn(quickLaunch_), With(quickLaunchBefore, {L"Brenlo.lnk"}));
  // The uninstall link keeps its Chinese name, converted through the ANSI code page.
  EXPECT_EQ(NamesIn(menuFolder_), (std::vector<std::wstring>{L"Brenlo.lnk", L"完全卸载.lnk"}));
  EXPECT_FALSE(FileExists(FolderPath(CSIDL_PROGRAMS) + "\\Brenlo")) << "the links go to the start menu itself";

  const std::string lines = desktop_ + "\r\n" + Target("\\main.exe") + "\r\nOK!\r\n";
  EXPECT_EQ(ReadBytes(kLog), log_->bytes() + lines + lines);

  struct Expected {
    std::string link;
    std::string target;
  };
  const Expected links[] = {
      {desktop_ + "\\Brenlo.lnk", Target("\\main.exe")},
      {quickLaunch_ + "\\Brenlo.lnk", Target("\\main.exe")},
      {menuFolder_ + "\\Brenlo.lnk", Target("\\main.exe")},
      {menuFolder_ + "\\" + kUninstallLink, Target("\\uninstal.exe")},
  };
  for (const Expected& e : links) {
    const LinkInfo info = ReadLink(e.link);
    EXPECT_TRUE(info.loaded) << e.link;
    EXPECT_EQ(info.target, e.target) << e.link;
    EXPECT_EQ(info.showCmd, SW_SHOWNORMAL) << e.link;
    EXPECT_EQ(info.arguments, "") << e.link;
    EXPECT_EQ(info.workingDirectory, "") << e.link;
  }
}

TEST_F(ShortcutsTest, ReplacesWhatHoldsTheLinkNames) {
  ASSERT_TRUE(MakeSureFolderPathExists(menuFolder_ + "\\"));
  for (const std::string& link : {desktop_ + "\\Brenlo.lnk", menuFolder_ + "\\Brenlo.lnk",
                                  menuFolder_ + "\\" + kUninstallLink}) {
    ASSERT_TRUE(WriteBytes(link, "not a link"));
  }
  CreateDesktopShortcut(install_.path(), true);
  CreateStartMenuShortcuts(install_.path());
  EXPECT_EQ(ReadLink(desktop_ + "\\Brenlo.lnk").target, Target("\\main.exe"));
  EXPECT_EQ(ReadLink(menuFolder_ + "\\Brenlo.lnk").target, Target("\\main.exe"));
  EXPECT_EQ(ReadLink(menuFolder_ + "\\" + kUninstallLink).target, Target("\\uninstal.exe"));
}

TEST_F(ShortcutsTest, ASaveThatFailsIsLoggedAsFail) {
  // A folder under the link's name: neither deleted nor overwritten by a link.
  added_.Create(desktop_ + "\\Brenlo.lnk");
  CreateDesktopShortcut(install_.path(), true);
  EXPECT_TRUE(IsFolder(desktop_ + "\\Brenlo.lnk"));
  // The failed save still logs the folder and target, with "FAIL!" in place of "OK!".
  EXPECT_EQ(ReadBytes(kLog), log_->bytes() + desktop_ + "\r\n" + Target("\\main.exe") + "\r\nFAIL!\r\n");
}

TEST_F(ShortcutsTest, CreateShellLinkRefusesWhatItCannotSaveWhole) {
  EXPECT_EQ(CreateShellLink("", Target("\\main.exe"), "Brenlo.lnk"), 0) << "no folder";
  // Together past the ANSI path limit: a cut-off name must not be saved instead.
  const std::string deep = install_.path() + "\\" + std::string(240 - install_.path().size(), 'd');
  ASSERT_TRUE(MakeSureFolderPathExists(deep + "\\"));
  EXPECT_EQ(CreateShellLink(deep, Target("\\main.exe"), std::string(30, 'n') + ".lnk"), 0);
  // Empty means nothing was written, not even a shortened name.
  EXPECT_EQ(NamesIn(deep), std::vector<std::wstring>{});
  // A success returns 1, against the 0 of the refusals above.
  EXPECT_EQ(CreateShellLink(install_.path(), Target("\\main.exe"), "Brenlo.lnk"), 1);
  EXPECT_EQ(ReadLink(install_ / "Brenlo.lnk").target, Target("\\main.exe"));
}

// The pin request runs on a thread of its own, so that an error box the shell might show can be
// found and closed here instead of holding the test for ever. (Wine 8 shows none for the unknown
// verb even when asked without SEE_MASK_FLAG_NO_UI; on Windows the flag is what prevents one.)
TEST_F(ShortcutsTest, ThePinRequestShowsNoWindow) {
  const std::string installDir = install_.path();
  // COM initialization is per thread, so the worker sets up and tears down its own.
  std::future<void> done = std::async(std::launch::async, [installDir] {
    ::CoInitialize(nullptr);
    CreateQuickLaunchShortcut(installDir, true);
    ::CoUninitialize();
  });
  // Waits at most 60 seconds; the windows are collected and closed afterwards whether or not the
  // step returned, so a window holding it can be reported and dismissed.
  const bool returned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const std::vector<HWND> shown = VisibleWindowsOfThisProcess();
  std::string captions;
  for (HWND window : shown) {
    captions += "\"" + Caption(window) + "\" ";
    ::PostMessageA(window, WM_CLOSE, 0, 0);
  }
  // Joins the worker even after a timeout, so the step has finished before its link is read.
  done.wait();
  EXPECT_TRUE(returned) << "the quick-launch step was held by a window: " << captions;
  EXPECT_TRUE(shown.empty()) << "windows shown: " << captions;
  EXPECT_EQ(ReadLink(quickLaunch_ + "\\Brenlo.lnk").target, Target("\\main.exe"));
}

TEST_F(ShortcutsTest, AnUntickedQuickLaunchBoxDoesNothing) {
  const std::vector<std::wstring> before = NamesIn(quickLaunch_);
  // With the box unticked nothing is written to the quick-launch folder, so its names stay as they
  // were.
  CreateQuickLaunchShortcut(install_.path(), false);
  EXPECT_EQ(NamesIn(quickLaunch_), before);
}

}  // namespace
