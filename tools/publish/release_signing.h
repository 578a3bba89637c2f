// The publisher's keys and signatures: ECDSA P-256 over SHA-256, made with OpenSSL's libcrypto
// (the native publisher). A build without it (publish.exe) has every call refuse with an
// explanation, so it never writes an unsigned release where a signed one was asked for.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

// Whether this build can make keys and signatures.
bool SigningAvailable();

// Writes a new private key as PEM to `keyFile`, created readable and writable by its owner only;
// refuses an existing file. On success `publicKeyHex` is the public key as 128 hex digits (X then
// Y). On failure `error` says why and nothing is left behind.
bool GenerateSigningKey(const std::filesystem::path& keyFile, std::string& publicKeyHex, std::string& error);

// The public key of the private key in `keyFile`, as GenerateSigningKey prints it.
bool ReadPublicKey(const std::filesystem::path& keyFile, std::string& publicKeyHex, std::string& error);

// Signs `message` with the private key in `keyFile`: r and s, 32 big-endian bytes each.
bool SignMessage(const std::filesystem::path& keyFile, const std::string& message, std::array<uint8_t, 64>& signature,
                 std::string& error);
