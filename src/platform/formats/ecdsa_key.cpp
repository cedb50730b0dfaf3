/*
 * Converts between the DER forms OpenSSL uses and the fixed 64-byte forms of a P-256 key or
 * signature with narrow hand-written checks instead of a general ASN.1 reader. A signature is read
 * as one short-length sequence of two integers, each left-padded to 32 bytes; a key is accepted
 * only when its bytes are the one fixed SubjectPublicKeyInfo prefix plus 64 bytes. PEM text is cut
 * to its base64 body and decoded before that same check.
 */
#include "platform/formats/ecdsa_key.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quenvo::formats {

namespace {

// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING (0 unused bits) 04 ... }:
// everything of a P-256 SubjectPublicKeyInfo before the point's 64 bytes.
constexpr std::array<unsigned char, 27> kSpkiPrefix = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
    0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

// The width of each of r, s, X and Y.
constexpr std::size_t kNumberSize = 32;

// Reads one DER INTEGER at `at` into the 32 bytes at `out`; moves `at` past it.
bool readInteger(std::string_view der, std::size_t& at, unsigned char* out) {
    // Needs the tag byte and a one-byte length; any other tag fails.
    if (at + 2 > der.size() || static_cast<unsigned char>(der[at]) != 0x02) {
        return false;
    }
    // Only short-form lengths are read: a long-form length byte is at least 0x80, above the
    // 33-byte limit, and fails the next check.
    const auto length = static_cast<unsigned char>(der[at + 1]);
    at += 2;
    // Up to 33 bytes: 32 of value plus the zero a value with its high bit set needs.
    if (length == 0 || length > kNumberSize + 1 || at + length > der.size()) {
        return false;
    }
    std::string_view value = der.substr(at, length);
    at += length;
    const auto first = static_cast<unsigned char>(value[0]);
    if ((first & 0x80) != 0) {
        return false; // negative
    }
    if (first == 0) {
        // A leading zero is allowed only to keep a high bit from reading as a sign.
        if (value.size() == 1) {
            // A single zero byte is the number zero: 32 zero bytes.
            std::fill(out, out + kNumberSize, 0);
            return true;
        }
        // A zero before a byte without its high bit is a non-minimal encoding and is refused.
        if ((static_cast<unsigned char>(value[1]) & 0x80) == 0) {
            return false;
        }
        value.remove_prefix(1);
    }
    if (value.size() > kNumberSize) {
        return false;
    }
    // Shorter values are left-padded: a 31-byte value is written after one zero byte.
    const std::size_t pad = kNumberSize - value.size();
    std::fill(out, out + pad, 0);
    std::copy(value.begin(), value.end(), out + pad);
    return true;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Blanks and line ends are skipped; any character after a padding mark other than more marks or
// blanks fails. Leftover bits short of a byte are dropped and the number of marks is not checked;
// a wrong length is caught by p256KeyFromSpkiDer's size check.
std::optional<std::string> base64Decode(std::string_view text) {
    std::string bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    bool padded = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            padded = true;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padded) {
            return std::nullopt;
        }
        // Only the low bits+8 bits of buffer are read, so bits shifted past the top are never
        // needed.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return bytes;
}

} // namespace

std::optional<EcP256RawSignature> ecdsaDerToRaw(std::string_view der) {
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) {
        return std::nullopt;
    }
    const auto length = static_cast<unsigned char>(der[1]);
    // A set high bit is a long-form length and is refused; the length must cover exactly the rest
    // of the input.
    if ((length & 0x80) != 0 || std::size_t{length} + 2 != der.size()) {
        return std::nullopt;
    }
    EcP256RawSignature raw{};
    std::size_t at = 2;
    // at must land on the end: the two integers fill the whole sequence.
    if (!readInteger(der, at, raw.data()) || !readInteger(der, at, raw.data() + kNumberSize) ||
        at != der.size()) {
        return std::nullopt;
    }
    return raw;
}

std::optional<EcP256PublicKey> p256KeyFromSpkiDer(std::string_view der) {
    // Exactly 27 + 64 = 91 bytes; a key of another curve, form or length differs in size or prefix
    // and fails here.
    if (der.size() != kSpkiPrefix.size() + 64 ||
        !std::equal(kSpkiPrefix.begin(), kSpkiPrefix.end(), der.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
        return std::nullopt;
    }
    EcP256PublicKey key{};
    std::transform(der.begin() + kSpkiPrefix.size(), der.end(), key.begin(),
                   [](char c) { return static_cast<unsigned char>(c); });
    return key;
}

std::optional<EcP256PublicKey> p256KeyFromPem(std::string_view pem) {
    constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
    constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
    const std::size_t begin = pem.find(kBegin);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t body = begin + kBegin.size();
    // The end marker is looked for only after the begin marker; text around the block is ignored
    // and only the first block is read.
    const std::size_t end = pem.find(kEnd, body);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> der = base64Decode(pem.substr(body, end - body));
    if (!der) {
        return std::nullopt;
    }
    return p256KeyFromSpkiDer(*der);
}

// The inverse of p256KeyFromSpkiDer: the fixed prefix then the 64 point bytes, 91 bytes in all.
std::string p256SpkiDer(const EcP256PublicKey& key) {
    std::string der(kSpkiPrefix.begin(), kSpkiPrefix.end());
    der.append(key.begin(), key.end());
    return der;
}

} // namespace quenvo::formats
