// WinINet, loaded from the system folder on its first use rather than through the import table:
// wininet.dll is no known DLL, so an imported copy would be searched for beside the program
// first (see framework/system_library.h).
#pragma once

#include <windows.h>
// windows.h first: the WinINet header relies on its types.
#include <wininet.h>

// The functions this program calls, with the SDK's signatures. A function the program starts to
// use is added here and bound in wininet_api.cpp.
struct WinInetApi {
  decltype(&::InternetOpenA) InternetOpenA = nullptr;
  decltype(&::InternetConnectA) InternetConnectA = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
  decltype(&::InternetCrackUrlA) InternetCrackUrlA = nullptr;
  decltype(&::InternetCanonicalizeUrlA) InternetCanonicalizeUrlA = nullptr;
  decltype(&::InternetSetOptionExA) InternetSetOptionExA = nullptr;
  decltype(&::InternetQueryOptionA) InternetQueryOptionA = nullptr;
  decltype(&::InternetReadFile) InternetReadFile = nullptr;
  decltype(&::HttpOpenRequestA) HttpOpenRequestA = nullptr;
  decltype(&::HttpAddRequestHeadersA) HttpAddRequestHeadersA = nullptr;
  decltype(&::HttpSendRequestA) HttpSendRequestA = nullptr;
  decltype(&::HttpQueryInfoA) HttpQueryInfoA = nullptr;
  decltype(&::DeleteUrlCacheEntryA) DeleteUrlCacheEntryA = nullptr;

  // True when the library and every function above were found; only then may they be called.
  bool complete() const;
};

// The one table of the process. The first call loads the library; any thread may call it.
const WinInetApi& WinInet();
