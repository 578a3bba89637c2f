/*
 * Binds each WinINet function the program calls from the system copy of wininet.dll into one
 * table, which is built once per process on the first WinInet() call. A missing library or export
 * leaves its pointer null, so callers check complete() before calling any of them.
 */
#include "fetch/wininet_api.h"

#include "framework/system_library.h"

namespace {

WinInetApi LoadWinInet() {
  WinInetApi api;
  const HMODULE library = LoadSystemLibrary("wininet.dll");
  if (!library) return api;
// The SDK declaration gives each pointer its type, and the stringized name is the export looked
// up.
#define BIND_WININET(name) api.name = SystemFunction<decltype(&::name)>(library, #name)
  BIND_WININET(InternetOpenA);
  BIND_WININET(InternetConnectA);
  BIND_WININET(InternetCloseHandle);
  BIND_WININET(InternetCrackUrlA);
  BIND_WININET(InternetCanonicalizeUrlA);
  BIND_WININET(InternetSetOptionExA);
  BIND_WININET(InternetQueryOptionA);
  BIND_WININET(InternetReadFile);
  BIND_WININET(HttpOpenRequestA);
  BIND_WININET(HttpAddRequestHeadersA);
  BIND_WININET(HttpSendRequestA);
  BIND_WININET(HttpQueryInfoA);
  BIND_WININET(DeleteUrlCacheEntryA);
#undef BIND_WININET
  return api;
}

}  // namespace

bool WinInetApi::complete() const {
  return InternetOpenA && InternetConnectA && InternetCloseHandle && InternetCrackUrlA && InternetCanonicalizeUrlA &&
         InternetSetOptionExA && InternetQueryOptionA && InternetReadFile && HttpOpenRequestA && HttpAddRequestHeadersA && HttpSendRequestA &&
         HttpQueryInfoA && DeleteUrlCacheEntryA;
}

const WinInetApi& WinInet() {
  static const WinInetApi api = LoadWinInet();
  return api;
}
