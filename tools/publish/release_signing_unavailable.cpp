// publish.exe is cross-built without OpenSSL's libcrypto: it publishes unsigned releases only.
#include "release_signing.h"

namespace {

// Every call gives this same text, so a caller asking for a key or signature learns the reason
// instead of getting an unsigned result.
constexpr char kUnavailable[] =
    "this publisher was built without OpenSSL's libcrypto and cannot make keys or signatures; "
    "use the native publisher (cmake --preset publisher)";

}  // namespace

bool SigningAvailable() { return false; }

// Each call leaves its output arguments untouched and returns false.
bool GenerateSigningKey(const std::filesystem::path&, std::string&, std::string& error) {
  error = kUnavailable;
  return false;
}

bool ReadPublicKey(const std::filesystem::path&, std::string&, std::string& error) {
  error = kUnavailable;
  return false;
}

bool SignMessage(const std::filesystem::path&, const std::string&, std::array<uint8_t, 64>&, std::string& error) {
  error = kUnavailable;
  return false;
}
