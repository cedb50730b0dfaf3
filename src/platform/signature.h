// Checking an ECDSA P-256 signature over SHA-256 with the system's own cryptography:
// OpenSSL on POSIX systems, CNG (BCrypt) on Windows. The caller names the keys it trusts.
#pragma once

#include "platform/formats/ecdsa_key.h"

#include <string_view>

namespace quenvo::platform {

// True when `derSignature`, an ECDSA signature in the DER form OpenSSL writes, was made
// over the SHA-256 of `message` by the private half of `key`. A malformed signature, or
// any failure of the system's crypto, gives false.
bool verifyEcdsaP256Sha256(std::string_view message, std::string_view derSignature,
                           const formats::EcP256PublicKey& key);

} // namespace quenvo::platform
