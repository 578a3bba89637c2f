// The sample product's uninstaller on an installation laid out by hand as the installer lays it
// out: files, the staging folder's records, shortcuts and uninstall entries.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "release/job_list_format.h"
#include "release/release_rules.h"
#include "e2e/installation.h"
#include "framework/handle.h"
#include "shell_paths.h"
#include "support/host_links.h"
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
constexpr char kKept[] = "以下文件和文件夹不是安装时创建的，已保留：";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::vector<std::string> Sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// What the installer writes into the staging folder besides the product's files: the release's
// md5.txt (listing `files`, relative paths without the leading backslash) and update.ini, and
// the version record.
bool WriteStagingRecords(const std::string& staging, const std::string& folder, const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) {
    list += FormatJobLine(Digest{}, ReadBytes(folder + "\\" + file).size(), "\\" + file);
  }
  return WriteBytes(staging + "\\md5.txt", list) &&
         WriteBytes(staging + "\\update.ini", "[Version]\r\nFolder=r1\r\nVersion=1.0.0\r\n") &&
         WriteBytes(staging + "\\version.ini", "[VersionInfo]\r\nCurrentVersion=1.0.0\r\n");
}

// Puts the link test's outside back as the clean-up of the prefix expects it: the link gone
// first, so that nothing walks through it, and nothing read-only.
// The highest accepted release serial, per user and machine-wide.
std::vector<RegistryKey> SerialRecords() {
  return {{HKEY_CURRENT_USER, kReleaseSerialKey}, {HKEY_LOCAL_MACHINE, kReleaseSerialKey}};
}

class LinkedOutside {
 public:
  LinkedOutside(std::vector<std::string> links, std::vector<std::string> readOnly)
      : links_(std::move(links)), readOnly_(std::move(readOnly)) {}
  ~LinkedOutside() {
    for (const std::string& link : links_) RemoveLink(link);
    for (const std::string& path : readOnly_) ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  LinkedOutside(const LinkedOutside&) = delete;
  LinkedOutside& operator=(const LinkedOutside&) = delete;

 private:
  std::vector<std::string> links_;
  std::vector<std::string> readOnly_;
};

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

  // The installer's outputs for `folder`, with a per-user and a machine-wide entry: the product's
  // files, the records in the staging folder (by default data\update), data\productid.xml, the
  // shortcuts and the entries.
  static void LayOut(const std::string& folder, const std::string& stagingDir = std::string()) {
    ASSERT_TRUE(CopySampleProduct(folder)) << folder;
    const std::string staging = stagingDir.empty() ? folder + "\\data\\update" : stagingDir;
    ASSERT_TRUE(WriteStagingRecords(staging, folder, FilesBelow(SampleProductDir()))) << staging;
    ASSERT_TRUE(WriteBytes(folder + "\\data\\productid.xml", "<campaignId>4001</campaignId>"));
    const ShortcutPaths links = Shortcuts();
    for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuProduct})
      ASSERT_TRUE(CreateLink(link, folder + "\\main.exe")) << link;
    ASSERT_TRUE(CreateLink(links.startMenuUninstall, folder + "\\uninstal.exe"));
    ASSERT_TRUE(WriteRegistryText(UninstallKeys()[0], "UninstallString", Quoted(folder + "\\uninstal.exe")));
    ASSERT_TRUE(WriteRegistryText(MachineUninstallKey(), "UninstallString", folder + "\\uninstal.exe"));
    for (const RegistryKey& record : SerialRecords()) ASSERT_TRUE(WriteRegistryText(record, kReleaseSerialValue, "100"));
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

void ExpectShortcutsAndEntriesGone() {
  const ShortcutPaths links = Shortcuts();
  for (const std::string& link : {links.desktop, links.quickLaunch, links.startMenuFolder})
    EXPECT_FALSE(FileExists(link)) << link;
  for (const RegistryKey& key : {UninstallKeys()[0], MachineUninstallKey()})
    EXPECT_FALSE(KeyExists(key)) << key.Describe();
  // The serial records go with the entries, and the keys made on the way to them.
  for (const RegistryKey& key : SerialRecords()) {
    EXPECT_FALSE(KeyExists(key)) << key.Describe();
    EXPECT_FALSE(KeyExists({key.root, "SOFTWARE\\Maroven"})) << key.Describe();
  }
}

void ExpectNothingOfTheInstallationLeft() {
  EXPECT_FALSE(FileExists(kFolder)) << "install folder";
  EXPECT_FALSE(FileExists(kRoot + "\\Maroven")) << "the empty maker folder";
  EXPECT_TRUE(IsFolder(kRoot)) << "the folder above the maker folder is not the uninstaller's";
  ExpectShortcutsAndEntriesGone();
}

// The uninstaller's temporary copies' folders below `base` ("C:\\Windows\\Temp\\").
size_t CopyFoldersBelow(const std::string& base) {
  size_t count = 0;
  WIN32_FIND_DATAA found;
  UniqueFind find(::FindFirstFileA((base + "Brenlo-uninstal-*").c_str(), &found));
  if (find) {
    do ++count;
    while (::FindNextFileA(find.get(), &found));
  }
  return count;
}

std::string SystemTempFolder() {
  char windows[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows, length) + "\\Temp\\";
}

std::string UserTempFolder() {
  char temp[MAX_PATH] = {};
  return std::string(temp, ::GetTempPathA(MAX_PATH, temp));
}

TEST_F(Uninstaller, UnattendedRemovesTheFilesShortcutsAndEntries) {
  LayOut(kFolder);
  const size_t systemCopies = CopyFoldersBelow(SystemTempFolder());
  const size_t userCopies = CopyFoldersBelow(UserTempFolder());
  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  EXPECT_NE(report.find("shortcuts=4\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("entries=2\r\n"), std::string::npos) << report;
  // The product's files, the staging folder's three records and data\productid.xml.
  EXPECT_NE(report.find("files=" + std::to_string(FilesBelow(SampleProductDir()).size() + 4) + "\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("kept="), std::string::npos) << report;
  ExpectNothingOfTheInstallationLeft();
  // Elevated (Wine runs it so), its working copy ran from a folder the user cannot change: one
  // under the system's temporary folder, none under the user's own.
  EXPECT_EQ(CopyFoldersBelow(SystemTempFolder()), systemCopies + 1);
  EXPECT_EQ(CopyFoldersBelow(UserTempFolder()), userCopies);
}

TEST_F(Uninstaller, KeepsWhatTheInstallationDidNotMakeAndNamesIt) {
  LayOut(kFolder);
  const std::string note = kFolder + "\\我的笔记.txt";
  const std::string userFolder = kFolder + "\\我的数据";
  const std::string inData = kFolder + "\\data\\自选股.txt";
  const std::string notListed = kFolder + "\\server.ini";  // the product's name, yet nobody's list
  for (const std::string& file : {note, userFolder + "\\a.csv", inData, notListed})
    ASSERT_TRUE(WriteBytes(file, "mine")) << file;

  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  // A folder of the user's is named as a whole.
  for (const std::string& kept : {note, userFolder, inData, notListed})
    EXPECT_NE(report.find("\r\nkept=" + kept + "\r\n"), std::string::npos) << kept << "\n" << report;
  EXPECT_EQ(report.find("kept=" + userFolder + "\\"), std::string::npos) << report;
  EXPECT_EQ(FilesBelow(kFolder), Sorted({"data\\自选股.txt", "server.ini", "我的数据\\a.csv", "我的笔记.txt"}));
  EXPECT_EQ(ReadBytes(note), "mine");
  ExpectShortcutsAndEntriesGone();
}

TEST_F(Uninstaller, RemovesTheStagingFolderThatServerIniNamesElsewhere) {
  const std::string cacheParent = kRoot + "\\缓存";
  const std::string cache = cacheParent + "\\Brenlo";
  LayOut(kFolder, cache);
  // server.ini comes with the product's files; a staged file that was never moved stays behind.
  ASSERT_TRUE(WriteBytes(kFolder + "\\server.ini", "[Update]\r\nCacheDir=" + cache + "\r\n"));
  ASSERT_TRUE(WriteBytes(cache + "\\data\\quotes-staged.csv", "staged"));
  std::vector<std::string> listed = FilesBelow(SampleProductDir());
  listed.push_back("server.ini");
  listed.push_back("data\\quotes-staged.csv");
  ASSERT_TRUE(WriteStagingRecords(cache, kFolder, listed));

  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  EXPECT_EQ(report.find("kept="), std::string::npos) << report;
  ExpectNothingOfTheInstallationLeft();
  EXPECT_FALSE(FileExists(cache)) << "the staging folder";
  EXPECT_TRUE(IsFolder(cacheParent)) << "the folder above the staging folder is not the uninstaller's";
}

TEST_F(Uninstaller, LinksInsideAreKeptAndWhatTheyPointToIsLeftAsItIs) {
  LayOut(kFolder);
  // Outside the install folder, and read-only, the folder and the file in it.
  const std::string outside = kRoot + "\\外部";
  const std::string precious = outside + "\\重要.txt";
  ASSERT_TRUE(WriteBytes(precious, "keep"));
  ASSERT_TRUE(::SetFileAttributesA(precious.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD folderAttributes = ::GetFileAttributesA(outside.c_str());
  const DWORD fileAttributes = ::GetFileAttributesA(precious.c_str());
  const std::string folderLink = kFolder + "\\外部链接";
  const std::string fileLink = kFolder + "\\data\\重要链接.txt";
  const LinkedOutside restore({folderLink, fileLink}, {outside, precious});
  ASSERT_TRUE(MakeJunction(folderLink, outside)) << folderLink;
  ASSERT_TRUE(MakeFileLink(fileLink, precious)) << fileLink;

  const DWORD code = Run(kFolder, "/S /report " + Quoted(report_));
  const std::string report = WaitForReport();
  EXPECT_EQ(code, 0u) << report;
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  for (const std::string& link : {folderLink, fileLink}) {
    EXPECT_NE(report.find("\r\nkept=" + link + "\r\n"), std::string::npos) << link << "\n" << report;
    EXPECT_TRUE(FileExists(link)) << link;
  }
  EXPECT_EQ(::GetFileAttributesA(outside.c_str()), folderAttributes) << "the folder the junction points to";
  EXPECT_EQ(::GetFileAttributesA(precious.c_str()), fileAttributes) << "the file both links lead to";
  EXPECT_EQ(ReadBytes(precious), "keep");
}

// What cannot go is named and makes the result incomplete; what can, goes all the same.
TEST_F(Uninstaller, AFileInUseAndAKeyThatCannotBeDeletedLeaveTheResultIncomplete) {
  LayOut(kFolder);
  // In use by another program that allows no deletion meanwhile.
  const std::string inUse = kFolder + "\\capital.ini";
  UniqueFile held(::CreateFileA(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held) << inUse;
  // A made file the user set read-only is still the installation's to remove.
  const std::string readOnly = kFolder + "\\main.exe";
  ASSERT_TRUE(::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  // A key with a key below it cannot be deleted as one key.
  const RegistryKey userEntry = UninstallKeys()[0];
  const RegistryKey below{userEntry.root, userEntry.path + "\\added by another program"};
  ASSERT_TRUE(WriteRegistryText(below, "x", "y"));

  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  held.reset();
  ::RegDeleteKeyA(below.root, below.path.c_str());
  EXPECT_EQ(report.find("result=incomplete\r\n"), 0u) << report;
  for (const std::string& left : {inUse, "HKCU\\" + userEntry.path}) {
    EXPECT_NE(report.find("\r\nleft=" + left + "\r\n"), std::string::npos) << left << "\n" << report;
  }
  EXPECT_FALSE(FileExists(readOnly)) << "the read-only file it made";
  EXPECT_FALSE(FileExists(kFolder + "\\data\\update\\md5.txt"));
  EXPECT_FALSE(KeyExists(MachineUninstallKey()));
}

// Without a list it can read, no product file is known to be the installation's: all are kept
// and named (but its own file, which it always removes).
TEST_F(Uninstaller, AListTooLargeToReadRemovesNoProductFile) {
  LayOut(kFolder);
  ASSERT_TRUE(WriteBytes(kFolder + "\\data\\update\\md5.txt", std::string((16u << 20) + 1, '0')));
  ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
  const std::string report = WaitForReport();
  EXPECT_EQ(report.find("result=ok\r\n"), 0u) << report;
  for (const std::string& file : FilesBelow(SampleProductDir())) {
    if (file == "uninstal.exe") continue;
    const std::string path = kFolder + "\\" + file;
    EXPECT_TRUE(FileExists(path)) << path;
    EXPECT_NE(report.find("\r\nkept=" + path + "\r\n"), std::string::npos) << path << "\n" << report;
  }
  ExpectShortcutsAndEntriesGone();
}

// A staging folder named elsewhere that is a file, or a link, is not entered or removed.
TEST_F(Uninstaller, AStagingFolderElsewhereThatIsAFileOrALinkIsKept) {
  const std::string outside = kRoot + "\\外部";
  const std::string precious = outside + "\\md5.txt";
  const std::string fileCache = kRoot + "\\缓存文件";
  const std::string linkCache = kRoot + "\\缓存链接";
  for (const std::string& cache : {fileCache, linkCache}) {
    SCOPED_TRACE(cache);
    LayOut(kFolder);
    ASSERT_TRUE(WriteBytes(precious, "keep"));
    ASSERT_TRUE(WriteBytes(fileCache, "a file, not a folder"));
    const LinkedOutside restore({linkCache}, {});
    if (cache == linkCache) {
      ASSERT_TRUE(MakeJunction(linkCache, outside)) << linkCache;
    }
    ASSERT_TRUE(WriteBytes(kFolder + "\\server.ini", "[Update]\r\nCacheDir=" + cache + "\r\n"));

    ASSERT_EQ(Run(kFolder, "/S /report " + Quoted(report_)), 0u);
    const std::string report = WaitForReport();
    EXPECT_NE(report.find("\r\nkept=" + cache + "\r\n"), std::string::npos) << report;
    EXPECT_EQ(ReadBytes(fileCache), "a file, not a folder");
    EXPECT_EQ(ReadBytes(precious), "keep") << "a file behind the link";
    ::DeleteFileA(report_.c_str());
  }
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
  EXPECT_TRUE(KeyExists(SerialRecords()[0])) << "the other installation's serial record went";
  EXPECT_FALSE(KeyExists(MachineUninstallKey()));
  EXPECT_FALSE(KeyExists(SerialRecords()[1]));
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
  // The working copy's switches, given to the installed copy, must not spare it the question.
  for (const std::string& switches : {std::string(), "/folder " + Quoted(kFolder) + " /wait 0",
                                      "/folder " + Quoted(kFolder)}) {
    SCOPED_TRACE(switches);
    LayOut(kFolder);
    const std::vector<std::string> before = FilesBelow(kFolder);
    HANDLE started = nullptr;
    Run(kFolder, switches + " /report " + Quoted(report_), &started);
    UniqueKernelHandle process(started);
    ASSERT_TRUE(process);
    HWND question = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (question = FindOtherDialog(::GetProcessId(process.get()), nullptr, kConfirmation)); },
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
    ::DeleteFileA(report_.c_str());
  }
}

// Answered yes, it removes what the installation made; the closing message says so, and names
// what it kept.
TEST_F(Uninstaller, AnsweringYesRemovesTheInstallationAndTheClosingMessageNamesWhatItKept) {
  const std::string note = kFolder + "\\我的笔记.txt";
  const std::string userFolder = kFolder + "\\我的数据";
  for (const bool usersFiles : {false, true}) {
    SCOPED_TRACE(usersFiles ? "with the user's own files" : "nothing of the user's");
    LayOut(kFolder);
    if (usersFiles) {
      ASSERT_TRUE(WriteBytes(note, "mine"));
      ASSERT_TRUE(WriteBytes(userFolder + "\\a.csv", "mine"));
    }
    HANDLE started = nullptr;
    Run(kFolder, "", &started);
    UniqueKernelHandle process(started);
    ASSERT_TRUE(process);
    HWND question = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (question = FindOtherDialog(::GetProcessId(process.get()), nullptr, kConfirmation)); },
        kTimeoutMs));
    ::PostMessageA(question, WM_COMMAND, IDYES, 0);
    // The message comes from the working copy in the temporary folder, another process.
    HWND done = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (done = FindOtherDialog(0, nullptr, kDone)) != nullptr; }, kTimeoutMs))
        << "no closing message";
    const std::string text = ChildTexts(done);
    if (usersFiles) {
      for (const std::string& kept : {std::string(kKept), note, userFolder})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in " << text;
      EXPECT_EQ(FilesBelow(kFolder), Sorted({"我的数据\\a.csv", "我的笔记.txt"}));
    } else {
      EXPECT_EQ(text.find(kKept), std::string::npos) << text;
      ExpectNothingOfTheInstallationLeft();
    }
    ::PostMessageA(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(done); }, kTimeoutMs));
  }
}

// Removing a machine-wide entry takes an administrator's rights; a standard user still removes a
// per-user installation with his own.
TEST(UninstallerExecutable, ManifestAsksForTheHighestRightsAvailable) {
  const std::string program = SampleProductDir() + "\\uninstal.exe";
  HMODULE module = ::LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << program;
  std::string manifest;
  // CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST
  if (HRSRC info = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, info)));
    manifest.assign(bytes, ::SizeofResource(module, info));
  }
  ::FreeLibrary(module);
  EXPECT_NE(manifest.find("level=\"highestAvailable\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos) << manifest;
}

}  // namespace
