/*
 * Binds the CNG functions by exported name from the system bcrypt.dll once per process; a missing
 * library or function leaves its pointer null, which complete() reports.
 */
#include "digest/bcrypt_api.h"

#include "framework/system_library.h"

namespace {

BcryptApi LoadBcrypt() {
  BcryptApi api;
  const HMODULE library = LoadSystemLibrary("bcrypt.dll");
  if (!library) return api;
#define BIND_BCRYPT(name) api.name = SystemFunction<decltype(&::name)>(library, #name)
  BIND_BCRYPT(BCryptOpenAlgorithmProvider);
  BIND_BCRYPT(BCryptCloseAlgorithmProvider);
  BIND_BCRYPT(BCryptImportKeyPair);
  BIND_BCRYPT(BCryptDestroyKey);
  BIND_BCRYPT(BCryptVerifySignature);
#undef BIND_BCRYPT
  return api;
}

}  // namespace

bool BcryptApi::complete() const {
  return BCryptOpenAlgorithmProvider && BCryptCloseAlgorithmProvider && BCryptImportKeyPair && BCryptDestroyKey &&
         BCryptVerifySignature;
}

const BcryptApi& Bcrypt() {
  // Loaded once even if threads race on the first call.
  static const BcryptApi api = LoadBcrypt();
  return api;
}
