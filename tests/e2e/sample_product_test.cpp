// main.exe of the sample product in the modes that the tests of running copies need.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/installation.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/ui_test_support.h"

namespace {

constexpr DWORD kWindowTimeoutMs = 30000;
constexpr char kTitle[] = "Brenlo 行情";  // capital.ini's FullName, then the window's own word

// One main.exe started from the built sample product.
class ProductProcess : public ChildProcess {
 public:
  explicit ProductProcess(const std::string& arguments) : ChildProcess(SampleProductDir() + "\\main.exe", arguments) {}
  HWND WaitForWindow(const char* className) const {
    return ChildProcess::WaitForWindow(className, kTitle, kWindowTimeoutMs);
  }
};

// Sends the registered exit request; `answered` false when no answer came within the time.
LRESULT AskToExit(HWND window, DWORD timeoutMs, bool& answered) {
  const UINT message = ::RegisterWindowMessageA((std::string("exit ") + kTitle).c_str());
  DWORD_PTR answer = 0;
  answered = ::SendMessageTimeoutA(window, message, 0, 0, SMTO_NORMAL, timeoutMs, &answer) != 0;
  return static_cast<LRESULT>(answer);
}

TEST(SampleProduct, AnswersTheExitRequestAsItsModeSays) {
  enum class Answer { Agreed, Zero, None };
  struct Case {
    const char* arguments;
    const char* windowClass;
    Answer answer;
  } cases[] = {
      {"", kProductWindowClass, Answer::Agreed},
      {"/answer-zero", kProductWindowClass, Answer::Zero},
      {"/never-answer", kProductWindowClass, Answer::None},
      {"/foreign-class", "DravoQuoteBoardClass", Answer::Agreed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("main.exe ") + c.arguments);
    ProductProcess product(c.arguments);
    ASSERT_NE(product.id(), 0u) << "main.exe did not start";
    HWND window = product.WaitForWindow(c.windowClass);
    ASSERT_NE(window, nullptr) << "no window of class " << c.windowClass << " titled \"" << kTitle << "\"";

    bool answered = false;
    // The bound only needs to exceed what a handler that answers at once takes.
    const LRESULT answer = AskToExit(window, c.answer == Answer::None ? 2000 : kWindowTimeoutMs, answered);
    switch (c.answer) {
      case Answer::Agreed:
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, 1234) << "capital.ini's UpdateExitReturn";
        EXPECT_TRUE(product.WaitForExit(kWindowTimeoutMs)) << "it did not end after agreeing to exit";
        EXPECT_EQ(product.ExitCode(), 2u) << "the exit code of a copy that left on request";
        break;
      case Answer::Zero:
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(product.running());
        break;
      case Answer::None:
        EXPECT_FALSE(answered) << "it answered " << answer;
        EXPECT_TRUE(product.running());
        break;
    }
  }
}

TEST(SampleProduct, WritesTheMarkerOnceItsWindowIsUp) {
  ScratchFolder scratch("sample_marker");
  const std::string marker = scratch / "started.txt";
  ProductProcess product("/marker \"" + marker + "\"");
  ASSERT_NE(product.WaitForWindow(kProductWindowClass), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return FileExists(marker); }, kWindowTimeoutMs)) << marker;
  const std::string text = ReadBytes(marker);
  EXPECT_NE(text.find("pid=" + std::to_string(product.id()) + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\ncwd="), std::string::npos) << text;
  EXPECT_NE(text.find("/marker"), std::string::npos) << text;
}

// A copy that a test starts gets the test's environment; a copy that the desktop shell starts
// gets the shell's, so the registry names the marker for it.
TEST(SampleProduct, TheEnvironmentOrTheRegistryNamesTheMarkerForACopyStartedWithoutArguments) {
  const RegistryKey markerKey{HKEY_CURRENT_USER, "Software\\Brenlo sample"};
  for (const bool throughRegistry : {false, true}) {
    SCOPED_TRACE(throughRegistry ? "registry" : "environment");
    ScratchFolder scratch("sample_marker_env");
    const std::string marker = scratch / "started.txt";
    if (throughRegistry) {
      ASSERT_TRUE(WriteRegistryText(markerKey, "Marker", marker));
    } else {
      ::SetEnvironmentVariableA("BRENLO_SAMPLE_MARKER", marker.c_str());
    }
    ProductProcess product("");
    ::SetEnvironmentVariableA("BRENLO_SAMPLE_MARKER", nullptr);
    // The registry's key is the user's, and a copy that another test program starts through the
    // shell at the same moment reads it too: wait for this copy's own line, not for any line.
    const std::string ownLine = "pid=" + std::to_string(product.id());
    const bool written =
        WaitUntil([&] { return ReadBytes(marker).find(ownLine) != std::string::npos; }, kWindowTimeoutMs);
    ::RegDeleteKeyA(markerKey.root, markerKey.path.c_str());
    EXPECT_TRUE(written) << marker << ": " << ReadBytes(marker);
  }
}

}  // namespace
