// The forms an ECDSA P-256 key and signature take on their way to the system's crypto:
// OpenSSL writes DER, CNG (BCrypt) wants fixed-size raw numbers. Plain C++, built on every
// system, so that both implementations and the build-time key conversion read them alike.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quenvo::formats {

// A P-256 public key as its point: X then Y, 32 big-endian bytes each.
using EcP256PublicKey = std::array<unsigned char, 64>;
// A P-256 signature as CNG takes it: r then s, 32 big-endian bytes each.
using EcP256RawSignature = std::array<unsigned char, 64>;

// The DER ECDSA-Sig-Value (SEQUENCE of two INTEGERs) that OpenSSL writes, as r || s.
// Only the strict encoding is read: short lengths, minimal positive integers of at most
// 32 bytes of value, nothing after the sequence. Anything else gives nothing.
std::optional<EcP256RawSignature> ecdsaDerToRaw(std::string_view der);

// The point of a P-256 key in X.509 SubjectPublicKeyInfo DER (what `openssl pkey -pubin
// -outform DER` writes), uncompressed form only; nothing for any other key.
std::optional<EcP256PublicKey> p256KeyFromSpkiDer(std::string_view der);

// The same key from its PEM text ("-----BEGIN PUBLIC KEY-----", base64, "-----END PUBLIC
// KEY-----"); nothing when the text holds no such block or another key.
std::optional<EcP256PublicKey> p256KeyFromPem(std::string_view pem);

// The SubjectPublicKeyInfo DER of a P-256 point, as OpenSSL reads it.
std::string p256SpkiDer(const EcP256PublicKey& key);

} // namespace quenvo::formats
