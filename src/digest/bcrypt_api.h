// CNG (bcrypt), loaded from the system folder on its first use rather than through the import
// table: bcrypt.dll is no known DLL, so an imported copy would be searched for beside the program
// first (see framework/system_library.h).
#pragma once

#include <windows.h>
// windows.h first: the CNG header relies on its types.
#include <bcrypt.h>

// The functions this program calls, with the SDK's signatures.
struct BcryptApi {
  decltype(&::BCryptOpenAlgorithmProvider) BCryptOpenAlgorithmProvider = nullptr;
  decltype(&::BCryptCloseAlgorithmProvider) BCryptCloseAlgorithmProvider = nullptr;
  decltype(&::BCryptImportKeyPair) BCryptImportKeyPair = nullptr;
  decltype(&::BCryptDestroyKey) BCryptDestroyKey = nullptr;
  decltype(&::BCryptVerifySignature) BCryptVerifySignature = nullptr;

  // True when the library and every function above were found; only then may they be called.
  bool complete() const;
};

// The one table of the process. The first call loads the library; any thread may call it.
const BcryptApi& Bcrypt();
