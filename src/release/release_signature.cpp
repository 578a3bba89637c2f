/*
 * Verifies release.sig over release.txt with CNG ECDSA P-256. The message is hashed once with
 * SHA-256, and each listed public key is imported into a key blob and tried against that digest.
 * The trait structs let UniqueHandle close the algorithm provider and destroy each key when it
 * leaves scope. Any CNG failure counts as not verified.
 */
#include "release/release_signature.h"

#include <cstring>

#include "digest/bcrypt_api.h"

#include "release/release_record.h"
#include "digest/sha256.h"
#include "framework/handle.h"

namespace {

struct AlgorithmTraits {
  using Value = BCRYPT_ALG_HANDLE;
  static Value Invalid() { return nullptr; }
  // Bcrypt() supplies the function pointers; the handle wrapper calls Close only for a handle
  // other than Invalid().
  static void Close(Value v) { Bcrypt().BCryptCloseAlgorithmProvider(v, 0); }
};
struct KeyTraits {
  using Value = BCRYPT_KEY_HANDLE;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { Bcrypt().BCryptDestroyKey(v); }
};
using UniqueAlgorithm = UniqueHandle<AlgorithmTraits>;
using UniqueKey = UniqueHandle<KeyTraits>;

constexpr ULONG kCoordinateBytes = 32;

// A public key blob: the header, then X and Y.
UniqueKey ImportPublicKey(BCRYPT_ALG_HANDLE algorithm, const ReleasePublicKey& key) {
  // The blob is the BCRYPT_ECCKEY_BLOB header followed by X and Y; the key's 64 bytes fill exactly
  // the two coordinates of kCoordinateBytes each.
  unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes];
  BCRYPT_ECCKEY_BLOB header{};
  header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  // cbKey is the length of one coordinate, not of the whole key.
  header.cbKey = kCoordinateBytes;
  std::memcpy(blob, &header, sizeof header);
  std::memcpy(blob + sizeof header, key.data(), key.size());
  BCRYPT_KEY_HANDLE handle = nullptr;
  const NTSTATUS status =
      Bcrypt().BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob, sizeof blob, 0);
  // A key that CNG rejects comes back empty, and the caller skips it.
  if (!BCRYPT_SUCCESS(status)) return UniqueKey();
  return UniqueKey(handle);
}

}  // namespace

bool ReleaseSignatureVerifies(const std::string& message, const std::string& signature,
                              const std::vector<ReleasePublicKey>& keys) {
  // No CNG, no verified release: the caller refuses it.
  if (signature.size() != kReleaseSignatureBytes || !Bcrypt().complete()) return false;
  BCRYPT_ALG_HANDLE opened = nullptr;
  if (!BCRYPT_SUCCESS(Bcrypt().BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
    return false;
  }
  const UniqueAlgorithm algorithm(opened);
  Sha256 sha;
  sha.Update(message.data(), message.size());
  // The digest is computed once and reused for every key; BCryptVerifySignature is passed the
  // hash, not the message.
  Sha256Digest digest = sha.Finish();
  std::string signatureCopy = signature;  // CNG takes non-const pointers
  // The first key that verifies accepts the release; an empty key list yields false.
  for (const ReleasePublicKey& key : keys) {
    const UniqueKey imported = ImportPublicKey(algorithm.get(), key);
    if (!imported) continue;
    const NTSTATUS status = Bcrypt().BCryptVerifySignature(
        imported.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
        reinterpret_cast<PUCHAR>(&signatureCopy[0]), static_cast<ULONG>(signatureCopy.size()), 0);
    if (BCRYPT_SUCCESS(status)) return true;
  }
  return false;
}
