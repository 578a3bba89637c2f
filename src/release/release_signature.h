// The signature check of a signed release, with the system's CNG (bcrypt).
#pragma once

#include <string>
#include <vector>

#include "release/release_rules.h"

// True when one of `keys` made `signature` (r and s, 32 big-endian bytes each) over `message`:
// ECDSA P-256 over the message's SHA-256. False for a signature of any other size, for a key
// that is not a point on the curve, and when CNG is unavailable. Any thread; blocks only for the
// computation.
bool ReleaseSignatureVerifies(const std::string& message, const std::string& signature,
                              const std::vector<ReleasePublicKey>& keys);
