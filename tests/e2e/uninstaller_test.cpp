// The sample product's uninstaller on an installation laid out by hand as the installer lays it
// out: files, shortcuts and uninstall entries.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/installation.h"
#include "framework/handle.h"
#include "support/remote_window.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

// "乗" ends in the byte 0x5C: every path below holds a backslash byte that is no separator.
const std::string kRoot = "C:\\卸载测试乗";
const std::string kFolder = kRoot + "\\Maroven\\Tolvar";
const std::string kOtherFolder = "C:\\Elsewhere\\Maroven\\Tolvar";
const std::string kShallowFolder = "C:\\Tolvar";
constexpr DWORD kTimeoutMs = 60000;
constexpr char kConfirmation[] = "确定要从您的计算机中完全卸载 Brenlo";
constexpr char kDone[] = "Brenlo 已从您的计算机中卸载。";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class Uninstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    CleanPrefix({kRoot, kShallowFolder});
    report_ = scratch_ / "report.txt";
  }
  void TearDown() override {
    CleanPrefix({kRoot, kShallowFolder});
    ::CoUninitialize();
  }

  // The installer's outputs for `folder`, with a per-user and a machine-wide entry.
  static void LayOut(const std::string& folder) {
    ASSERT_TRUE(CopySampleProduct(folder)) << folder;
    const ShortcutPaths links = Shortcuts();
    for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuProduct})
      ASSERT_TRUE(CreateLink(link, folder + "\\main.exe")) << link;
    ASSERT_TRUE(CreateLink(links.startMenuUninstall, folder + "\\uninstal.exe"));
    ASSERT_TRUE(WriteRegistryText(UninstallKeys()[0], "UninstallString", Quoted(folder + "\\uninstal.exe")));
    ASSERT_TRUE(WriteRegistryText(MachineUninstallKey(), "UninstallString", folder + "\\uninstal.exe"));
  }

  // Runs <folder>\uninstal.exe with the arguments; returns its exit code, or -1.
  DWORD Run(const std::string& folder, const std::string& arguments, HANDLE* keepProcess = nullptr) {
    const std::string program = folder + "\\uninstal.exe";
    std::string line = Quoted(program) + " " + arguments;
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
      ADD_FAILURE() << "cannot start " << program;
      return static_cast<DWORD>(-1);
    }
    ::CloseHandle(started.hThread);
    if (keepProcess) {
      *keepProcess = started.hProcess;
      return 0;
    }
    UniqueKernelHandle process(started.hProcess);
    EXPECT_EQ(::WaitForSingleObject(process.get(), kTimeoutMs), WAIT_OBJECT_0) << "uninstal.exe did not end";
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.get(), &code);
    return code;
  }

  // The report the working copy writes at its end.
  std::string WaitForReport() {
    if (!WaitUntil([&] { return FileExists(report_); }, kTimeoutMs)) return "<no report>";
    return ReadBytes(report_);
  }

  ScratchFolder scratch_{"uninstaller"};
  std::string report_;
};

void ExpectNothingOfTheInstallationLeft() {
  EXPECT_FALSE(FileExists(kFolder)) << "install folder";
  EXPECT_FALSE(FileExists(kRoot + "\\Maroven")) << "the empty maker folder";
  EXPECT_TRUE(IsFolder(kRoot)) << "the folder above the maker folder is not the uninstaller's";
  const ShortcutPaths links = Shortcuts();
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuFolder})
    EXPECT_FALSE(FileExists(link)) << link;
  for (const RegistryKey& key : {UninstallKeys()[0], MachineUninstallKey()})
    EXPECT_FALSE(KeyExists(key)) << key.Describe();
}

TEST_F(Uninstaller, UnattendedRemovesTheFilesShortcutsAndEntries) {
  LayOut(kFolder);
  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  EXPECT_NE(report.find("shortcuts=4\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("entries=2\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("files=" + std::to_string(FilesBelow(SampleProductDir()).size()) + "\r\n"), std::string::npos)
      << report;
  ExpectNothingOfTheInstallationLeft();
}

TEST_F(Uninstaller, LeavesShortcutsAndEntriesOfAnotherInstallation) {
  LayOut(kFolder);
  const ShortcutPaths links = Shortcuts();
  const std::string otherProgram = kOtherFolder + "\\main.exe";
  ASSERT_TRUE(CreateLink(links.desktop, otherProgram));
  ASSERT_TRUE(WriteRegistryText(UninstallKeys()[0], "UninstallString", Quoted(kOtherFolder + "\\uninstal.exe")));

  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  EXPECT_FALSE(FileExists(kFolder));
  EXPECT_EQ(LinkTarget(links.desktop), otherProgram);
  EXPECT_FALSE(FileExists(links.quickLaunch));
  EXPECT_TRUE(KeyExists(UninstallKeys()[0])) << "the other installation's entry went";
  EXPECT_FALSE(KeyExists(MachineUninstallKey()));
}

TEST_F(Uninstaller, RefusesAFolderThatIsNoInstallation) {
  struct Case {
    const char* label;
    std::string folder;
    const char* removedFile;  // taken out of the laid-out product, or null
  } cases[] = {
      {"no main.exe beside it", kFolder, "main.exe"},
      {"no capital.ini beside it", kFolder, "capital.ini"},
      {"a folder not named Tolvar", kRoot + "\\Maroven\\Brenlo", nullptr},
      {"one folder below the drive root", kShallowFolder, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LayOut(c.folder);
    if (c.removedFile) {
      ASSERT_TRUE(::DeleteFileA((c.folder + "\\" + c.removedFile).c_str()));
    }
    const std::vector<std::string> before = FilesBelow(c.folder);

    EXPECT_EQ(Run(c.folder, "/S /report " + Quoted(report_)), 1u);
    EXPECT_EQ(ReadBytes(report_).find("result=refused\r\n"), 0u) << ReadBytes(report_);
    EXPECT_EQ(FilesBelow(c.folder), before);
    EXPECT_TRUE(FileExists(Shortcuts().desktop));
    EXPECT_TRUE(KeyExists(UninstallKeys()[0]));
    ::DeleteFileA(report_.c_str());
    CleanPrefix({kRoot, kShallowFolder});
  }
}

TEST_F(Uninstaller, AsksFirstAndKeepsEverythingWhenTheAnswerIsNo) {
  LayOut(kFolder);
  const std::vector<std::string> before = FilesBelow(kFolder);
  HANDLE started = nullptr;
  Run(kFolder, "/report " + Quoted(report_), &started);
  UniqueKernelHandle process(started);
  ASSERT_TRUE(process);
  HWND question = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (question = FindOtherDialog(::GetProcessId(process.get()), nullptr, kConfirmation)); },
                        kTimeoutMs))
      << "no confirmation question";
  ::PostMessageA(question, WM_COMMAND, IDNO, 0);
  ASSERT_EQ(::WaitForSingleObject(process.get(), kTimeoutMs), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 2u);
  EXPECT_EQ(ReadBytes(report_).find("result=cancelled\r\n"), 0u) << ReadBytes(report_);
  EXPECT_EQ(FilesBelow(kFolder), before);
  EXPECT_TRUE(KeyExists(UninstallKeys()[0]));
}

TEST_F(Uninstaller, AnsweringYesRemovesEverythingAndSaysSo) {
  LayOut(kFolder);
  HANDLE started = nullptr;
  Run(kFolder, "", &started);
  UniqueKernelHandle process(started);
  ASSERT_TRUE(process);
  HWND question = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (question = FindOtherDialog(::GetProcessId(process.get()), nullptr, kConfirmation)); },
                        kTimeoutMs));
  ::PostMessageA(question, WM_COMMAND, IDYES, 0);
  // The message comes from the working copy in the temporary folder, another process.
  HWND done = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (done = FindOtherDialog(0, nullptr, kDone)) != nullptr; }, kTimeoutMs))
      << "no closing message";
  ExpectNothingOfTheInstallationLeft();
  ::PostMessageA(done, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(done); }, kTimeoutMs));
}

}  // namespace
