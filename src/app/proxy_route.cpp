/*
 * Turns the /PROXY= value into the fetch route and logs the choice. An empty value changes
 * nothing. The word system reads the machine's WinHTTP default and routes through it, or goes
 * direct when there is none or it cannot be read. Any other text is passed on unchanged as the
 * proxy.
 */
#include "app/proxy_route.h"

#include <windows.h>
#include <winhttp.h>

#include "fetch/http_transfer.h"
#include "framework/system_library.h"
#include "log/install_log.h"

namespace {

// Folds only ASCII A to Z to lower case, so "SYSTEM" and "System" match. The length check first
// keeps "systems" or "sys" from matching.
bool IsSystemWord(const std::string& text) {
  const char word[] = "system";
  if (text.size() != sizeof word - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// The ANSI text of a string WinHTTP allocated, which this frees.
std::string TakeWinHttpText(LPWSTR text) {
  if (!text) return std::string();
  std::string converted;
  // The first call returns the size including the terminating zero, so a size of 1 is an empty
  // string and stays empty. The second call copies, and the zero is then cut off.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size > 1) {
    converted.resize(static_cast<size_t>(size));
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, &converted[0], size, nullptr, nullptr);
    converted.resize(static_cast<size_t>(size - 1));
  }
  ::GlobalFree(text);
  return converted;
}

void ApplyMachineProxy() {
  // Loaded from the system folder by name, like every library after start-up.
  const auto readDefault = SystemFunction<decltype(&::WinHttpGetDefaultProxyConfiguration)>(
      "winhttp.dll", "WinHttpGetDefaultProxyConfiguration");
  WINHTTP_PROXY_INFO info = {};
  // Whether the function is missing from winhttp.dll or the call fails, the route becomes direct
  // rather than the account's own settings. ERROR_PROC_NOT_FOUND is logged when the function was
  // not found.
  if (!readDefault || !readDefault(&info)) {
    const DWORD error = readDefault ? ::GetLastError() : ERROR_PROC_NOT_FOUND;
    SetFetchRoute(FetchRoute::Direct);
    LogLine("proxy: the machine's WinHTTP setting cannot be read: " + SystemErrorText(error) + "; going direct");
    return;
  }
  // Both strings are converted and freed before the access type is checked, so neither stays
  // allocated when no named proxy is set.
  const std::string server = TakeWinHttpText(info.lpszProxy);
  const std::string bypass = TakeWinHttpText(info.lpszProxyBypass);
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !server.empty()) {
    SetFetchRoute(FetchRoute::Proxy, server, bypass);
    LogLine("proxy: the machine's WinHTTP setting, " + server + (bypass.empty() ? "" : ", not for " + bypass));
  } else {
    SetFetchRoute(FetchRoute::Direct);
    LogLine("proxy: the machine's WinHTTP setting names none; going direct");
  }
}

}  // namespace

void ApplyProxySwitch(const std::string& proxy) {
  if (proxy.empty()) return;
  if (IsSystemWord(proxy)) {
    ApplyMachineProxy();
    return;
  }
  SetFetchRoute(FetchRoute::Proxy, proxy);
  LogLine("proxy: " + proxy);
}
