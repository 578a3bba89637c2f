// RemovePreviousInstallation and CloseRunningInstances with real programs: the older edition's
// uninstaller (fixtures/older_edition_setup.cpp) registered in scratch registry roots, and
// copies of the sample product's main.exe, each folder with its own capital.ini.
#include "system/running_instances.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/registry_redirection.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kTimeoutMs = 30000;
constexpr char kRecordVariable[] = "OLDER_EDITION_RECORD";
constexpr char kWizardClass[] = "OlderEditionWizardFixture";
constexpr char kWizardTitle[] = "Zentrix 安全卫士 - InstallShield Wizard";
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kWowUninstall = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kOlderKey = "\\{44F7BB70-A27D-4DBB-A7D4-A05F1B3C2748}";

// The "key=value" lines of a fixture's record; empty when there is none.
using Record = std::map<std::string, std::string>;

Record ReadRecord(const std::string& path) {
  Record record;
  if (!FileExists(path)) return record;
  const std::string text = ReadBytes(path);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) record[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 2;
  }
  return record;
}

std::string ValueOf(const Record& record, const char* key, const char* missing = "<none>") {
  const auto found = record.find(key);
  return found == record.end() ? missing : found->second;
}

std::string Describe(const Record& record) {
  std::string text;
  for (const auto& entry : record) text += " " + entry.first + "=" + entry.second;
  return text.empty() ? " (no record)" : text;
}

// A system time as the fixture writes it, in 100 ns units; 0 when absent.
unsigned long long TimeOf(const Record& record, const char* key) {
  const auto found = record.find(key);
  return found == record.end() ? 0 : std::stoull(found->second);
}

unsigned long long Now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

DWORD ProcessIdOf(const Record& record) {
  const auto found = record.find("pid");
  return found == record.end() ? 0 : static_cast<DWORD>(std::stoul(found->second));
}

bool CopyProgram(const std::string& from, const std::string& to) {
  MakeSureFolderPathExists(to);
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

class OlderEdition : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.active()) << "the registry roots could not be redirected";
    ASSERT_TRUE(CopyProgram(BinaryDir() + "\\fixtures\\setup.exe", setup_)) << setup_;
    ::SetEnvironmentVariableA(kRecordVariable, record_.c_str());
  }

  void TearDown() override {
    ForgetRuns();
    ::SetEnvironmentVariableA(kRecordVariable, nullptr);
    SetPreviousEditionWaits(PreviousEditionWaits());
  }

  // The uninstaller and its wizard are the installer's children, not this test's: whichever of
  // them has not finished is ended here. Then their records go.
  void ForgetRuns() {
    for (const std::string& path : {record_, WizardRecordPath()}) {
      const Record record = ReadRecord(path);
      if (ProcessIdOf(record) != 0 && !record.count("ended")) EndProcess(ProcessIdOf(record));
      ::DeleteFileA(path.c_str());
    }
  }

  void Register(HKEY root, const std::string& branch, const std::string& command) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(root, (branch + kOlderKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const UniqueRegKey owner(key);
    ASSERT_EQ(::RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                               static_cast<DWORD>(command.size() + 1)),
              ERROR_SUCCESS);
  }

  void Unregister() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      for (const std::string& branch : {kWowUninstall, kUninstall}) ::RegDeleteKeyA(root, (branch + kOlderKey).c_str());
    }
  }

  std::string Quoted(const std::string& text) const { return "\"" + text + "\""; }
  std::string WizardRecordPath() const { return record_ + ".wizard"; }
  Record Uninstaller() const { return ReadRecord(record_); }
  Record Wizard() const { return ReadRecord(WizardRecordPath()); }

  RegistryRedirection registry_{"previous_edition"};
  ScratchFolder scratch_{"previous_edition"};
  // A blank, so the usual registration is quoted, and 乗, whose second GBK byte is a backslash.
  std::string setup_ = scratch_ / "Zentrix 乗旧版\\setup.exe";
  std::string record_ = scratch_ / "record.txt";
};

TEST_F(OlderEdition, TheRegisteredCommandRunsWithItsArgumentTextAndItsWizardIsWaitedFor) {
  struct Case {
    int32_t perMachine;
    HKEY root;
    bool quoted;
    const char* arguments;
  } cases[] = {
      {1, HKEY_LOCAL_MACHINE, true, " -runfromtemp -l0x0804 /run 300 /wizard 1500"},
      {0, HKEY_CURRENT_USER, false, " /run 300 /wizard 1500"},
  };
  for (const Case& c : cases) {
    const std::string command = (c.quoted ? Quoted(setup_) : setup_) + c.arguments;
    SCOPED_TRACE(command);
    Register(c.root, kWowUninstall, command);
    RemovePreviousInstallation(c.perMachine);
    const unsigned long long returned = Now();

    const Record uninstaller = Uninstaller();
    const Record wizard = Wizard();
    EXPECT_EQ(ValueOf(uninstaller, "commandLine", "<not started>"), Quoted(setup_) + c.arguments)
        << "the quoted program, then exactly the argument text, its leading blank included";
    EXPECT_EQ(ValueOf(uninstaller, "folder"), setup_.substr(0, setup_.rfind("\\setup.exe")))
        << "started in its own folder";
    EXPECT_TRUE(std::stoul(ValueOf(uninstaller, "startupFlags", "0")) & STARTF_USESHOWWINDOW) << Describe(uninstaller);
    EXPECT_EQ(ValueOf(uninstaller, "showWindow"), "1") << "SW_SHOWNORMAL";
    EXPECT_EQ(ValueOf(wizard, "title"), kWizardTitle);
    ASSERT_TRUE(uninstaller.count("ended") && wizard.count("ended"))
        << "returned before they ended: uninstaller" << Describe(uninstaller) << ", wizard" << Describe(wizard);
    EXPECT_GT(TimeOf(wizard, "ended"), TimeOf(uninstaller, "ended")) << "the wizard must outlive the uninstaller";
    EXPECT_GE(returned, TimeOf(wizard, "ended"));
    EXPECT_FALSE(ProcessRunning(ProcessIdOf(uninstaller)));
    EXPECT_FALSE(ProcessRunning(ProcessIdOf(wizard)));
    ForgetRuns();
    Unregister();
  }
}

TEST_F(OlderEdition, IsLookedUpInTheWowBranchFirstThenInThePlainOne) {
  const struct {
    const char* plain;  // registered first
    const char* wow;
    const char* runsWith;
  } cases[] = {
      {nullptr, nullptr, nullptr},
      {" -uninst plain", nullptr, " -uninst plain"},
      // Under Wine, once the Wow6432Node branch exists this 32-bit process sees it under the plain
      // path too, so only Windows can tell the order apart here; the core's tests pin it.
      {" -uninst plain", " -uninst wow", " -uninst wow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("plain ") + (c.plain ? c.plain : "-") + ", wow " + (c.wow ? c.wow : "-"));
    if (c.plain) Register(HKEY_LOCAL_MACHINE, kUninstall, Quoted(setup_) + c.plain);
    if (c.wow) Register(HKEY_LOCAL_MACHINE, kWowUninstall, Quoted(setup_) + c.wow);
    RemovePreviousInstallation(1);
    const Record uninstaller = Uninstaller();
    if (c.runsWith) {
      EXPECT_EQ(ValueOf(uninstaller, "commandLine", "<not started>"), Quoted(setup_) + c.runsWith);
      EXPECT_TRUE(uninstaller.count("ended")) << Describe(uninstaller);
    } else {
      EXPECT_TRUE(uninstaller.empty()) << "nothing registered, yet" << Describe(uninstaller);
    }
    ForgetRuns();
    Unregister();
  }
}

TEST_F(OlderEdition, AWizardIsWaitedForOnlyWithAllThreeMarkersAndOnlyWithinTheBound) {
  const struct {
    int title;  // 0 all markers; 1, 2, 3 without "Zentrix", "卫士", "- InstallShield Wizard"
    DWORD wizardBoundMs;
  } cases[] = {{1, 10 * 60 * 1000}, {2, 10 * 60 * 1000}, {3, 10 * 60 * 1000}, {0, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE("title " + std::to_string(c.title) + ", bound " + std::to_string(c.wizardBoundMs) + " ms");
    PreviousEditionWaits waits;
    waits.setupWizard = c.wizardBoundMs;
    SetPreviousEditionWaits(waits);
    // The wizard stays far longer than the bound; a wait it should not get shows as a wizard
    // that ended before the installer went on.
    Register(HKEY_CURRENT_USER, kWowUninstall, Quoted(setup_) + " /wizard 20000 /title " + std::to_string(c.title));
    RemovePreviousInstallation(0);
    const Record wizard = Wizard();
    EXPECT_TRUE(Uninstaller().count("ended")) << Describe(Uninstaller());
    EXPECT_TRUE(ProcessRunning(ProcessIdOf(wizard)))
        << (wizard.count("ended") ? "waited until the wizard ended:" : "no wizard came up:") << Describe(wizard);
    ForgetRuns();
    Unregister();
  }
}

TEST_F(OlderEdition, TheUninstallersThreadAndProcessShareOneBound) {
  constexpr DWORD kBoundMs = 3000;
  PreviousEditionWaits waits;
  waits.uninstaller = kBoundMs;
  SetPreviousEditionWaits(waits);
  // Its first thread stays far beyond the bound, and so its process: one bound, not two in turn.
  Register(HKEY_CURRENT_USER, kWowUninstall, Quoted(setup_) + " /run 60000");
  const DWORD start = ::GetTickCount();
  RemovePreviousInstallation(0);
  const DWORD spent = ::GetTickCount() - start;
  // The bound was waited out, and only once: two in turn would take twice as long.
  EXPECT_GE(spent, kBoundMs);
  EXPECT_LT(spent, 2 * kBoundMs) << "waited " << spent << " ms";
  EXPECT_TRUE(ProcessRunning(ProcessIdOf(Uninstaller()))) << Describe(Uninstaller());
  ForgetRuns();
  Unregister();
}

TEST_F(OlderEdition, AnUninstallerThatCannotStartStillLeavesTheWizardItsTime) {
  ChildProcess wizard(setup_, "/wizard-window 1500 /title 0");
  ASSERT_NE(wizard.WaitForWindow(kWizardClass, nullptr, kTimeoutMs), nullptr) << "no wizard window";
  Register(HKEY_CURRENT_USER, kUninstall, Quoted(scratch_ / "missing\\setup.exe") + " -x");
  RemovePreviousInstallation(0);
  EXPECT_TRUE(wizard.WaitForExit(0)) << "returned while the wizard was still up";
  EXPECT_TRUE(Uninstaller().empty()) << Describe(Uninstaller());
}

// A bare or relative program name would be looked up in the current folder, which is the user's
// Downloads when the installer was opened there: a program of that name planted there never runs.
TEST_F(OlderEdition, ARelativeProgramIsNeverLookedUpInTheCurrentFolder) {
  const std::string downloads = scratch_ / "Downloads";
  ASSERT_TRUE(CopyProgram(setup_, downloads + "\\setup.exe"));
  ASSERT_TRUE(CopyProgram(setup_, downloads + "\\Old\\setup.exe"));
  char previous[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(::SetCurrentDirectoryA(downloads.c_str()));
  for (const char* command : {"setup.exe /run 0", "\"setup.exe\" /run 0", "Old\\setup.exe /run 0"}) {
    SCOPED_TRACE(command);
    Register(HKEY_LOCAL_MACHINE, kWowUninstall, command);
    RemovePreviousInstallation(1);
    EXPECT_TRUE(Uninstaller().empty()) << "the planted program ran:" << Describe(Uninstaller());
    ForgetRuns();
    Unregister();
  }
  ::SetCurrentDirectoryA(previous);
}

// What the installer should leave of a copy of main.exe.
enum class Outcome {
  Runs,        // never asked, or its wrong answer never came to be judged
  Left,        // agreed and ended itself (main.exe's exit code 2)
  Terminated,  // ended by the installer (exit code 0)
  Ended,       // either: it leaves on its own while the installer terminates it
};

struct Copy {
  const char* switches;
  Outcome outcome;
};

struct CopiesCase {
  const char* name;
  const char* productIni;  // beside the copies' main.exe
  const char* installIni;  // in the install folder handed to CloseRunningInstances; null: none
  std::vector<Copy> copies;  // in the order the window enumeration meets them
  DWORD exitAnswerMs;
  BOOL result;
};

constexpr char kBrenlo[] = "[Soft]\r\nFullName=Brenlo\r\nUpdateExitReturn=1234\r\n";
constexpr char kBrenlo4321[] = "[Soft]\r\nFullName=Brenlo\r\nUpdateExitReturn=4321\r\n";
constexpr DWORD kExitCodeOnRequest = 2;

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The given windows in the order the enumeration meets them.
std::vector<HWND> EnumerationOrder(const std::vector<HWND>& windows) {
  std::vector<HWND> ordered;
  for (HWND window : TopLevelWindows()) {
    for (HWND wanted : windows) {
      if (window == wanted) ordered.push_back(window);
    }
  }
  return ordered;
}

class RunningCopies : public ::testing::TestWithParam<CopiesCase> {
 protected:
  void SetUp() override { EndProcessesNamed("main.exe"); }
  void TearDown() override { SetPreviousEditionWaits(PreviousEditionWaits()); }

  ScratchFolder scratch_{"running_copies"};
};

TEST_P(RunningCopies, AreAskedToExitAndEndedAsTheirAnswersSay) {
  const CopiesCase& c = GetParam();
  const std::string productDir = scratch_ / "Product";
  const std::string installDir = scratch_ / "Tolvar";
  ASSERT_TRUE(CopyProgram(BinaryDir() + "\\sample-product\\main.exe", productDir + "\\main.exe"));
  ASSERT_TRUE(WriteBytes(productDir + "\\capital.ini", c.productIni));
  ASSERT_TRUE(::CreateDirectoryA(installDir.c_str(), nullptr));
  if (c.installIni) {
    ASSERT_TRUE(WriteBytes(installDir + "\\capital.ini", c.installIni));
  }

  std::vector<std::unique_ptr<ChildProcess>> copies;
  std::vector<HWND> windows;
  for (const Copy& copy : c.copies) {
    // Hidden: a shown window that gets activated later would move to the top on its own.
    copies.push_back(std::make_unique<ChildProcess>(productDir + "\\main.exe", copy.switches, true));
    const bool foreign = std::string(copy.switches) == "/foreign-class";
    windows.push_back(
        copies.back()->WaitForWindow(foreign ? "DravoQuoteBoardClass" : "DravoMainWindowClass", nullptr, kTimeoutMs));
    ASSERT_NE(windows.back(), nullptr) << "main.exe " << copy.switches << " shows no window";
  }
  // The first copy on top, the others below it in turn.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    ::SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(EnumerationOrder(windows), windows) << "the copies' windows could not be put in order";

  PreviousEditionWaits waits;
  waits.exitAnswer = c.exitAnswerMs;
  waits.settle = 100;
  SetPreviousEditionWaits(waits);
  EXPECT_EQ(CloseRunningInstances(installDir), c.result);

  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE("copy " + std::to_string(i) + ": main.exe " + c.copies[i].switches);
    if (c.copies[i].outcome == Outcome::Runs) {
      EXPECT_TRUE(copies[i]->running()) << "ended with exit code " << copies[i]->ExitCode();
    } else {
      ASSERT_TRUE(copies[i]->WaitForExit(kTimeoutMs)) << "still running";
      if (c.copies[i].outcome == Outcome::Ended) continue;
      EXPECT_EQ(copies[i]->ExitCode(), c.copies[i].outcome == Outcome::Left ? kExitCodeOnRequest : 0u)
          << (c.copies[i].outcome == Outcome::Left ? "terminated instead of left on request" : "not terminated");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningCopies,
    ::testing::Values(
        // A foreign class is passed over, a copy answering 0 is terminated, and the first copy
        // that agrees ends the search: the next one is never asked.
        CopiesCase{"AgreedAnswerEndsTheSearch", kBrenlo, kBrenlo,
                   {{"/foreign-class", Outcome::Runs}, {"/answer-zero", Outcome::Terminated}, {"", Outcome::Left},
                    {"", Outcome::Runs}},
                   30000, FALSE},
        CopiesCase{"NeverAnsweringCopyIsTerminatedAfterTheBound", kBrenlo, kBrenlo,
                   {{"/never-answer", Outcome::Terminated}, {"", Outcome::Left}}, 1000, FALSE},
        CopiesCase{"AgreedNumberComesFromCapitalIni", kBrenlo4321, kBrenlo4321,
                   {{"", Outcome::Left}, {"", Outcome::Runs}}, 30000, FALSE},
        // The copies answer their own 4321 where the install folder's capital.ini expects 1234:
        // each is terminated (as it leaves anyway) and the search goes on to the next.
        CopiesCase{"AnotherNumberIsAWrongAnswer", kBrenlo4321, kBrenlo, {{"", Outcome::Ended}, {"", Outcome::Ended}},
                   30000, TRUE},
        // Without the keys both sides take Kaskel and 1234.
        CopiesCase{"DefaultsWithoutCapitalIni", "[Soft]\r\n", nullptr,
                   {{"/answer-zero", Outcome::Terminated}, {"", Outcome::Left}, {"", Outcome::Runs}}, 30000, FALSE},
        CopiesCase{"EmptyFullNameAsksNobody", kBrenlo, "[Soft]\r\nFullName=\r\n",
                   {{"/answer-zero", Outcome::Runs}, {"", Outcome::Runs}}, 30000, TRUE}),
    [](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

TEST(OwnWindows, AreNeverAskedToExit) {
  // A dialog of this very process whose caption holds FullName: asking it would get no agreed
  // answer, and terminating its process would end the installer itself.
  ScratchFolder scratch("own_windows");
  ASSERT_TRUE(WriteBytes(scratch / "capital.ini", "[Soft]\r\nFullName=Zentrix\r\n"));
  HWND own = ::CreateWindowExA(0, "#32770", "Zentrix Instal", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  PreviousEditionWaits waits;
  waits.exitAnswer = 1000;
  waits.settle = 100;
  SetPreviousEditionWaits(waits);
  EXPECT_TRUE(CloseRunningInstances(scratch.path()));
  SetPreviousEditionWaits(PreviousEditionWaits());
  EXPECT_TRUE(::IsWindow(own));
  ::DestroyWindow(own);
}

// A system dialog whose caption holds FullName may be any program's (a file manager's "Brenlo 属性"
// properties dialog): it is asked like the product's windows, but when it does not agree its
// process is ended only when that process runs the product's program.
TEST(SystemDialogs, AreAskedButOnlyTheProductsProgramIsTerminated) {
  ScratchFolder scratch("system_dialogs");
  const std::string installDir = scratch / "Maroven\\Tolvar";
  ASSERT_TRUE(MakeSureFolderPathExists(installDir + "\\capital.ini"));
  ASSERT_TRUE(WriteBytes(installDir + "\\capital.ini", kBrenlo));
  const struct {
    const char* program;  // below the scratch folder
    bool terminated;
  } cases[] = {
      {"Other\\explorer.exe", false},
      {"Other\\MAIN.EXE", true},  // the product's program name in any case, wherever it lies
      {"Maroven\\Tolvar\\tools\\viewer.exe", true},  // any program inside the install folder
      {"Maroven\\Tolvar2\\viewer.exe", false},  // a folder whose name only begins like it
  };
  PreviousEditionWaits waits;
  waits.exitAnswer = 5000;
  waits.settle = 100;
  SetPreviousEditionWaits(waits);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string program = scratch / c.program;
    const std::string marker = scratch / "marker.txt";
    ::DeleteFileA(marker.c_str());
    ASSERT_TRUE(CopyProgram(BinaryDir() + "\\sample-product\\main.exe", program));
    ASSERT_TRUE(WriteBytes(program.substr(0, program.rfind('\\')) + "\\capital.ini", kBrenlo));
    ChildProcess owner(program, "/dialog /marker \"" + marker + "\"", true);
    ASSERT_NE(owner.WaitForWindow("#32770", "Brenlo 属性", kTimeoutMs), nullptr) << "no dialog";

    EXPECT_TRUE(CloseRunningInstances(installDir)) << "a dialog's answer 0 must not end the search";
    EXPECT_NE(ReadBytes(marker).find("\r\nasked=1\r\n"), std::string::npos) << "never asked: " << ReadBytes(marker);
    if (c.terminated) {
      ASSERT_TRUE(owner.WaitForExit(kTimeoutMs)) << "still running";
      EXPECT_EQ(owner.ExitCode(), 0u) << "not terminated by the installer";
    } else {
      EXPECT_TRUE(owner.running()) << "terminated; exit code " << owner.ExitCode();
    }
  }
  SetPreviousEditionWaits(PreviousEditionWaits());
}

}  // namespace
