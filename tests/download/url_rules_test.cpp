#include "release/url_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/gbk_text.h"
#include "installer_config.h"

namespace {

const std::string kBase = "http://primary.example:81/zentrix/update";

TEST(UrlRules, ComposeNamesAsTheyStand) {
  EXPECT_EQ(DefaultServerUrl(), std::string("http://") + INSTALLER_PRIMARY_HOST + "/zentrix/update");
  EXPECT_EQ(ReleaseDescriptionUrl(kBase), kBase + "/update.ini");
  EXPECT_EQ(DownloadUrlFor(kBase, "r20240501"), kBase + "/r20240501");
  EXPECT_EQ(DownloadUrlFor(kBase, ""), "");
  EXPECT_EQ(FileListUrl(DownloadUrlFor(kBase, "r1")), kBase + "/r1/md5.txt");
  // Without a release folder the list URL is a bare path, which no fetch accepts.
  EXPECT_EQ(FileListUrl(DownloadUrlFor(kBase, "")), "/md5.txt");
  EXPECT_EQ(ProductFileUrl(kBase + "/r1", "\\bin\\a.dll"), kBase + "/r1/bin/a.dll");
  EXPECT_EQ(LocalFilePath("C:\\P\\data\\update", "\\bin\\a.dll"), "C:\\P\\data\\update\\bin\\a.dll");
  EXPECT_EQ(ReleaseDescriptionPath("C:\\S"), "C:\\S\\update.ini");
  EXPECT_EQ(FileListPath("C:\\S"), "C:\\S\\md5.txt");
  EXPECT_EQ(ServerConfigPath("C:\\P"), "C:\\P/server.ini");
  EXPECT_EQ(VersionRecordPath("C:\\S"), "C:\\S\\version.ini");
}

TEST(UrlRules, BackslashesBecomeSlashesButGbkTrailBytesStay) {
  struct Case {
    std::string path;
    std::string url;
  };
  const Case cases[] = {
      {"\\a\\b\\c.txt", "/a/b/c.txt"},
      {"\\data\\\x81\x5C.csv", "/data/\x81\x5C.csv"},           // 乗: lead 81, trail 5C
      {"\\\x81\x5C\\\x81\x5C", "/\x81\x5C/\x81\x5C"},           // the separator after it does turn
      {"\\ab\xb1\xed\\x", "/ab\xb1\xed/x"},                      // 表: an ordinary pair
      {"\\end\x81", "/end\x81"},                                 // a lone lead byte at the end
      {"\\\x7f\\x", "/\x7f/x"},                                  // 0x7F is no lead byte
  };
  for (const Case& c : cases) EXPECT_EQ(BackslashesToSlashes(c.path), c.url) << c.path;
  EXPECT_EQ(GbkCharCount("\\\x81\x5C\xb1\xed"), 3u);
  EXPECT_EQ(FileNameOf("C:\\dir\\\x81\x5C.exe"), "\x81\x5C.exe");
}

TEST(UrlRules, ProductFileUrlsCarryEveryNameByteEscaped) {
  struct Case {
    std::string path;
    std::string url;
  };
  const Case cases[] = {
      {"\\a-b_c~d.1.txt", "/a-b_c~d.1.txt"},
      {"\\100%.txt", "/100%25.txt"},  // not read as an escape
      {"\\%41.txt", "/%2541.txt"},
      {"\\#1.txt", "/%231.txt"},  // not a fragment
      {"\\a?b.txt", "/a%3Fb.txt"},  // not a query
      {"\\read me.txt", "/read%20me.txt"},
      {"\\a+b&c=d;e@f!(g)'h", "/a%2Bb%26c%3Dd%3Be%40f%21%28g%29%27h"},
      {"\\data\\\x81\x5C\xca\xfd.csv", "/data/%81%5C%CA%FD.csv"},  // 乗数: its trail 5C is no separator
      {"\\\x81\x5C\\\x81\x5C", "/%81%5C/%81%5C"},  // 乗 as a folder and at a name's end
      {"\\\x81\x41", "/%81%41"},  // an ASCII trail byte goes with its lead
      {"\\end\x81", "/end%81"},  // a lone lead byte at the end
      {"\\\x80\\\xff\\x", "/%80/%FF/x"},  // € (0x80) and 0xFF are single bytes: the separator after each turns
      {"\\a,b$c[d]e{f}g^h`i\x7fj", "/a%2Cb%24c%5Bd%5De%7Bf%7Dg%5Eh%60i%7Fj"},  // outside the unreserved set
      {"\\a/b", "/a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProductFileUrl(kBase, c.path), kBase + c.url) << c.path;
}

TEST(UrlRules, PathLimitCountsBytesNotCharacters) {
  EXPECT_TRUE(IsWithinMaxPath(std::string(259, 'a')));
  EXPECT_FALSE(IsWithinMaxPath(std::string(260, 'a')));
  // 130 double-byte characters are 260 bytes: too long for a MAX_PATH buffer with its terminator.
  std::string wide;
  for (int i = 0; i < 129; ++i) wide += "\xb1\xed";
  EXPECT_TRUE(IsWithinMaxPath(wide + "a"));
  EXPECT_FALSE(IsWithinMaxPath(wide + "\xb1\xed"));
}

TEST(UrlRules, SecondaryHostReplacesEveryExactOccurrence) {
  EXPECT_EQ(SecondaryHostUrl("http://p:1/zentrix/update", "p:1", "s:2"), "http://s:2/zentrix/update");
  EXPECT_EQ(SecondaryHostUrl("http://p:1/p:1/x", "p:1", "s:2"), "http://s:2/s:2/x");
  EXPECT_EQ(SecondaryHostUrl("http://P:1/x", "p:1", "s:2"), "http://P:1/x");
  EXPECT_EQ(SecondaryHostUrl(DefaultServerUrl()),
            std::string("http://") + INSTALLER_SECONDARY_HOST + "/zentrix/update");
}

TEST(UrlRules, HostSettingsMayNameTheirScheme) {
  const struct {
    const char* setting;
    const char* base;
  } bases[] = {
      {"dl1.example.com", "http://dl1.example.com"},
      {"127.0.0.1:28081", "http://127.0.0.1:28081"},
      {"https://dl1.example.com", "https://dl1.example.com"},
      {"https://localhost:8443", "https://localhost:8443"},
      {"HTTPS://dl1.example.com", "HTTPS://dl1.example.com"},
      {"http://dl1.example.com:8080", "http://dl1.example.com:8080"},
      {"httpsx.example.com", "http://httpsx.example.com"},
  };
  for (const auto& c : bases) EXPECT_EQ(HostBaseUrl(c.setting), c.base) << c.setting;

  const struct {
    const char* primary;
    const char* secondary;
    const char* serverUrl;
    const char* fallback;
  } switches[] = {
      {"https://p", "https://s:8443", "https://p/zentrix/update", "https://s:8443/zentrix/update"},
      {"https://p", "s:2", "https://p/zentrix/update", "http://s:2/zentrix/update"},
      {"p:1", "https://s", "http://p:1/zentrix/update", "https://s/zentrix/update"},
      // Only the base URL stands for an HTTPS host: a path that merely holds the name stays.
      {"https://p", "https://s", "https://p/p/x", "https://s/p/x"},
  };
  for (const auto& c : switches) {
    EXPECT_EQ(SecondaryHostUrl(c.serverUrl, c.primary, c.secondary), c.fallback) << c.primary << " -> " << c.secondary;
  }
}

// Scripts the outcome of each fetch and records the base URLs asked for.
struct ScriptedFetch {
  std::vector<bool> outcomes;
  std::vector<std::string> asked;
  bool operator()(const std::string& base) {
    asked.push_back(base);
    const bool ok = outcomes.at(asked.size() - 1);
    return ok;
  }
};

bool Cycle(std::string& serverUrl, ScriptedFetch& fetch) {
  return FetchWithHostFallback(serverUrl, [&](const std::string& base) { return fetch(base); }, "p:1", "s:2");
}

TEST(UrlRules, HostFallbackSwitchesOnceAndStays) {
  const std::string primary = "http://p:1/zentrix/update";
  const std::string secondary = "http://s:2/zentrix/update";
  {
    std::string serverUrl = primary;
    ScriptedFetch fetch{{true}, {}};
    EXPECT_TRUE(Cycle(serverUrl, fetch));
    EXPECT_EQ(serverUrl, primary);
    EXPECT_EQ(fetch.asked, std::vector<std::string>{primary});
  }
  {
    std::string serverUrl = primary;
    ScriptedFetch fetch{{false, false}, {}};
    EXPECT_FALSE(Cycle(serverUrl, fetch));
    EXPECT_EQ(serverUrl, primary);
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{primary, secondary}));
  }
  {
    // Primary down: the secondary serves and every later cycle starts from it.
    std::string serverUrl = primary;
    ScriptedFetch fetch{{false, true, false, true}, {}};
    EXPECT_TRUE(Cycle(serverUrl, fetch));
    EXPECT_EQ(serverUrl, secondary);
    EXPECT_TRUE(Cycle(serverUrl, fetch));
    EXPECT_EQ(serverUrl, secondary);
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{primary, secondary, secondary, secondary}));
  }
}

}  // namespace
