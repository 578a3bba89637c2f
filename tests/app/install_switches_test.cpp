/*
 * Checks the installer's command-line handling through three calls. ArgumentsOf strips the program
 * name, quoted or not, from a full line. ParseInstallSwitches turns what remains into an
 * InstallSwitches record of flags, folder, log path, proxy, timeout and error text.
 * InstallUsageText must name each switch and exit code. Each test walks a table and tags every
 * failed expectation with its input, and the tables pin down /D=: it takes the rest of the line,
 * may be quoted, loses trailing blanks and backslashes, and must be absolute.
 */
#include "app/install_switches.h"

#include <gtest/gtest.h>

namespace {

// 乗 in GBK: its second byte is a backslash.
#define GBK_JOU "\x81\x5C"

// The arguments start after the program name and its blanks or tab. A quoted name may be followed
// directly by a switch, and blanks inside the arguments are kept as they are.
TEST(InstallSwitches, ArgumentsFollowTheProgramName) {
  const struct {
    const char* line;
    const char* arguments;
  } cases[] = {
      {"Instal.exe", ""},
      {"Instal.exe /S", "/S"},
      {"\"C:\\a b\\Instal.exe\"  /S /D=C:\\x y", "/S /D=C:\\x y"},
      {"\"C:\\a b\\Instal.exe\"/S", "/S"},
      {"C:\\Instal.exe\t/S", "/S"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentsOf(c.line), c.arguments) << c.line;
}

// Rows without /TIMEOUT= expect 1800, the value the parser gives when none is set. Switch names
// match in any case, as /s, /d= and /TimeOut= show.
TEST(InstallSwitches, UnderstoodSwitches) {
  const struct {
    const char* arguments;
    bool silent;
    bool usage;
    bool noShortcuts;
    const char* folder;
    const char* log;
    // The error table refuses 2592001, so 2592000 is the largest accepted value.
    uint32_t timeout;
  } cases[] = {
      {"", false, false, false, "", "", 1800},
      {"/S", true, false, false, "", "", 1800},
      {"/s /noshortcuts /TimeOut=60", true, false, true, "", "", 60},
      {"/?", false, true, false, "", "", 1800},
      {"/S /?", true, true, false, "", "", 1800},
      // The convention: /D= last, unquoted, blanks and all.
      {"/S /D=C:\\Program Files\\Brenlo Tools", true, false, false, "C:\\Program Files\\Brenlo Tools", "", 1800},
      {"/S /d=D:\\x  ", true, false, false, "D:\\x", "", 1800},
      // Everything after /D= is the folder, a switch-like text that is not standalone too.
      {"/D=C:\\a /Sx", false, false, false, "C:\\a /Sx", "", 1800},
      {"/S /D=C:\\a b/S", true, false, false, "C:\\a b/S", "", 1800},
      // Quoted, a folder may hold anything.
      {"/D=\"C:\\x /S y\"", false, false, false, "C:\\x /S y", "", 1800},
      // What a script's argument list makes of it: the whole switch quoted.
      {"\"/D=C:\\Program Files\\x\" /S", true, false, false, "C:\\Program Files\\x", "", 1800},
      {"/D=\"C:\\quoted dir\"", false, false, false, "C:\\quoted dir", "", 1800},
      {"/S /D=C:\\dir\\\\", true, false, false, "C:\\dir", "", 1800},
      {"/S /D=\\\\server\\share\\Brenlo", true, false, false, "\\\\server\\share\\Brenlo", "", 1800},
      // A trailing GBK character whose second byte is a backslash is not a separator.
      {"/S /D=C:\\a b\\" GBK_JOU, true, false, false, "C:\\a b\\" GBK_JOU, "", 1800},
      {"/S /D=C:\\" GBK_JOU "\\", true, false, false, "C:\\" GBK_JOU, "", 1800},
      {"/LOG=C:\\logs\\i.log /S", true, false, false, "", "C:\\logs\\i.log", 1800},
      {"/LOG=\"C:\\my logs\\i.log\" /S", true, false, false, "", "C:\\my logs\\i.log", 1800},
      {"\"/LOG=C:\\my logs\\i.log\"", false, false, false, "", "C:\\my logs\\i.log", 1800},
      {"/TIMEOUT=2592000", false, false, false, "", "", 2592000},
  };
  for (const auto& c : cases) {
    const InstallSwitches s = ParseInstallSwitches(c.arguments);
    // Every row here is valid, so any error text fails the row, in addition to the field checks.
    EXPECT_EQ(s.error, "") << c.arguments;
    EXPECT_EQ(s.silent, c.silent) << c.arguments;
    EXPECT_EQ(s.usage, c.usage) << c.arguments;
    EXPECT_EQ(s.noShortcuts, c.noShortcuts) << c.arguments;
    EXPECT_EQ(s.folder, c.folder) << c.arguments;
    EXPECT_EQ(s.logPath, c.log) << c.arguments;
    EXPECT_EQ(s.timeoutSeconds, c.timeout) << c.arguments;
  }
}

// Only the start of the error is compared, so the parser may put detail after the fixed wording.
TEST(InstallSwitches, BadSwitchesSayWhichOne) {
  const struct {
    const char* arguments;
    const char* errorStart;
  } cases[] = {
      {"/Q", "unknown switch: /Q"},
      {"/S /SILENT", "unknown switch: /SILENT"},
      {"S", "unknown switch: S"},
      {"/S /D=", "/D= needs an absolute folder"},
      {"/S /D=relative\\dir", "/D= needs an absolute folder"},
      {"/S /D=C:", "/D= needs an absolute folder"},
      {"/S /D=C:\\", "/D= needs an absolute folder"},
      // Rooted on the current drive, and one backslash is not a UNC path.
      {"/S /D=\\Brenlo", "/D= needs an absolute folder"},
      {"/S /D=\\Brenlo\\data", "/D= needs an absolute folder"},
      {"/LOG=", "/LOG= needs a file name"},
      {"/TIMEOUT=", "/TIMEOUT= needs whole seconds"},
      {"/TIMEOUT=0", "/TIMEOUT= needs whole seconds"},
      {"/TIMEOUT=-5", "/TIMEOUT= needs whole seconds"},
      {"/TIMEOUT=10s", "/TIMEOUT= needs whole seconds"},
      {"/TIMEOUT=2592001", "/TIMEOUT= needs whole seconds"},
      {"/TIMEOUT=99999999999", "/TIMEOUT= needs whole seconds"},
      {"/PROXY=", "/PROXY= needs host:port or system"},
      {"/PROXY=proxy.corp", "/PROXY= needs host:port or system"},
      {"/PROXY=proxy.corp:0", "/PROXY= needs host:port or system"},
      {"/PROXY=proxy.corp:65536", "/PROXY= needs host:port or system"},
      {"/PROXY=http://proxy.corp:8080", "/PROXY= needs host:port or system"},
      {"/PROXY=a:1;b:2", "/PROXY= needs host:port or system"},
  };
  for (const auto& c : cases) {
    const InstallSwitches s = ParseInstallSwitches(c.arguments);
    // rfind from position 0 can only match at index 0, which makes this a prefix test. The
    // streamed text shows the error actually produced.
    EXPECT_EQ(s.error.rfind(c.errorStart, 0), 0u) << c.arguments << " gave \"" << s.error << "\"";
  }
}

// Silence and the error are set independently. A standalone /S anywhere, even after an unknown
// switch or after /D=, still sets silent. A text that merely starts like a switch, such as /Sx,
// stays part of the folder.
TEST(InstallSwitches, AStandaloneSilentSwitchAnywhereSilencesTheErrors) {
  const struct {
    const char* arguments;
    bool silent;
    const char* error;
  } cases[] = {
      {"/S /BOGUS", true, "unknown switch: /BOGUS"},
      {"/BOGUS /s", true, "unknown switch: /BOGUS"},
      // A switch written after /D= is refused by name, and /S among them still silences the run.
      {"/D=C:\\Apps\\Foo /S", true, "/D= must come last, but its folder holds the switch /S"},
      {"/D=\"C:\\a b\" /S", true, "/D= must come last, but its folder holds the switch /S"},
      {"/S /D=C:\\a /LOG=C:\\i.log", true, "/D= must come last, but its folder holds the switch /LOG=C:\\i.log"},
      {"/D=C:\\a /timeout=60", false, "/D= must come last, but its folder holds the switch /timeout=60"},
      {"/D=C:\\a /NoShortcuts", false, "/D= must come last, but its folder holds the switch /NoShortcuts"},
      {"/D=C:\\a /PROXY=system", false, "/D= must come last, but its folder holds the switch /PROXY=system"},
      // A folder that only looks like one is not a switch.
      {"/D=C:\\a /Sx", false, ""},
  };
  // Here the whole error text is compared, so the switch named after /D= must match exactly.
  for (const auto& c : cases) {
    const InstallSwitches s = ParseInstallSwitches(c.arguments);
    EXPECT_EQ(s.silent, c.silent) << c.arguments;
    EXPECT_EQ(s.error, c.error) << c.arguments;
  }
}

// The proxy is kept as written, including the case of System, and stays empty without /PROXY=.
// Host names may hold dots and hyphens.
TEST(InstallSwitches, ProxyIsHostAndPortOrTheSystemSetting) {
  const struct {
    const char* arguments;
    const char* proxy;
  } cases[] = {
      {"/S /PROXY=127.0.0.1:3128", "127.0.0.1:3128"},
      {"/proxy=proxy.corp-1.example:8080 /S", "proxy.corp-1.example:8080"},
      {"/PROXY=System", "System"},
      {"/S", ""},
  };
  for (const auto& c : cases) {
    const InstallSwitches s = ParseInstallSwitches(c.arguments);
    EXPECT_EQ(s.error, "") << c.arguments;
    EXPECT_EQ(s.proxy, c.proxy) << c.arguments;
  }
}

// Checks by substring only, so the usage text may arrange the rest freely. The list ties exit
// codes 0 to 6 to the opening words of their meanings.
TEST(InstallSwitches, UsageNamesEverySwitchAndExitCode) {
  const std::string usage = InstallUsageText();
  for (const char* word : {"/S", "/D=", "/LOG=", "/TIMEOUT=", "/NOSHORTCUTS", "/PROXY=", "/?", "Exit codes", "0  installed",
                           "1  bad switches", "2  the install or staging folder", "3  the download phase gave up",
                           "4  files could not be moved", "5  another copy", "6  a file could not be written"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
