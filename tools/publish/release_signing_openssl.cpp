/*
 * Implements the signing calls with OpenSSL's libcrypto on a POSIX system. Every call that takes a
 * key file goes through LoadPrivateKey, which reads a PEM private key and accepts only a P-256 EC
 * key. PublicKeyHex turns a key's uncompressed public point into hex, and SignMessage converts
 * OpenSSL's DER signature into fixed-width r and s. OpenSSL objects and files are held by
 * unique_ptr with small deleters, so each early return frees them, and failures come back as text
 * with OpenSSL's reason appended.
 */
#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "text/hex_text.h"
#include "release_signing.h"

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct SignatureFree {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Takes the earliest error from OpenSSL's thread error queue and clears the rest, so a later
// failure does not report a stale reason; with an empty queue the text stays "unknown error".
std::string OpensslError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return what + ": " + text;
}

bool PublicKeyHex(EVP_PKEY* key, std::string& hex, std::string& error) {
  // Only a 65-byte point starting with 0x04 is accepted, the uncompressed P-256 form of 1 + 32
  // bytes X + 32 bytes Y, which gives 128 hex digits.
  unsigned char point[65];
  size_t length = 0;
  if (!EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point, sizeof point, &length) ||
      length != sizeof point || point[0] != 0x04) {
    error = OpensslError("the key's public point");
    return false;
  }
  // The first byte only says "uncompressed"; X and Y follow.
  hex = BytesToHex(point + 1, length - 1);
  return true;
}

bool IsP256(EVP_PKEY* key) {
  char curve[64] = {};
  size_t length = 0;
  // OpenSSL reports the P-256 curve under the group name prime256v1.
  return EVP_PKEY_is_a(key, "EC") &&
         EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof curve, &length) &&
         std::string(curve) == "prime256v1";
}

UniquePkey LoadPrivateKey(const std::filesystem::path& keyFile, std::string& error) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(keyFile.c_str(), "rb"));
  if (!file) {
    error = "cannot read the key file " + keyFile.u8string();
    return nullptr;
  }
  UniquePkey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key) {
    error = OpensslError(keyFile.u8string() + " holds no private key");
    return nullptr;
  }
  if (!IsP256(key.get())) {
    error = keyFile.u8string() + " is not an ECDSA P-256 key";
    return nullptr;
  }
  return key;
}

}  // namespace

bool SigningAvailable() { return true; }

bool GenerateSigningKey(const std::filesystem::path& keyFile, std::string& publicKeyHex, std::string& error) {
  UniquePkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) {
    error = OpensslError("key generation failed");
    return false;
  }
  std::string hex;
  if (!PublicKeyHex(key.get(), hex, error)) return false;
  // Created with the owner's permissions only from the start, so the key is never readable by
  // others, not even for a moment.
  const int descriptor = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (descriptor < 0) {
    error = "cannot create " + keyFile.u8string() + (errno == EEXIST ? ": it exists already" : "");
    return false;
  }
  std::unique_ptr<std::FILE, FileClose> file(::fdopen(descriptor, "wb"));
  // fdopen failed, so the descriptor is still owned here; it is closed and the empty file removed,
  // since this call created it.
  if (!file) {
    ::close(descriptor);
    ::unlink(keyFile.c_str());
    error = "cannot write " + keyFile.u8string();
    return false;
  }
  const bool written = PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // The FILE is released before fclose so the deleter does not close it a second time; a failed
  // close can mean buffered PEM text never reached the disk, so it counts as a failed write.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    ::unlink(keyFile.c_str());
    error = OpensslError("cannot write " + keyFile.u8string());
    return false;
  }
  publicKeyHex = hex;
  return true;
}

bool ReadPublicKey(const std::filesystem::path& keyFile, std::string& publicKeyHex, std::string& error) {
  const UniquePkey key = LoadPrivateKey(keyFile, error);
  return key && PublicKeyHex(key.get(), publicKeyHex, error);
}

bool SignMessage(const std::filesystem::path& keyFile, const std::string& message, std::array<uint8_t, 64>& signature,
                 std::string& error) {
  const UniquePkey key = LoadPrivateKey(keyFile, error);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  size_t derLength = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &derLength, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    error = OpensslError("signing failed");
    return false;
  }
  // The first EVP_DigestSign call, with a null buffer, only asked for the largest DER length; this
  // call signs and sets derLength to the actual length, which can be shorter.
  std::vector<unsigned char> der(derLength);
  if (EVP_DigestSign(context.get(), der.data(), &derLength, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    error = OpensslError("signing failed");
    return false;
  }
  // OpenSSL writes the signature as DER; Windows' CNG takes r and s as two fixed-size numbers.
  const unsigned char* cursor = der.data();
  std::unique_ptr<ECDSA_SIG, SignatureFree> parsed(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derLength)));
  // BN_bn2binpad left-pads each number with zeros to 32 bytes, so an r of 31 significant bytes
  // gets one leading zero; it returns -1 when a number does not fit.
  if (!parsed || BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), signature.data(), 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), signature.data() + 32, 32) != 32) {
    error = OpensslError("unexpected signature form");
    return false;
  }
  return true;
}
