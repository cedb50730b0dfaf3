/*
 * Verifies an ECDSA P-256 signature over the SHA-256 of a message with Windows CNG. The DER
 * signature is first turned into its raw form and the message is hashed by a local helper. The
 * public point is then wrapped in a CNG public-key blob and imported, and the result is whether
 * BCryptVerifySignature succeeds. Small holder types close the provider and key handles on every
 * return path.
 */
#include "platform/signature.h"

#include <windows.h>

#include <bcrypt.h>
#include <cstring>
#include <optional>
#include <vector>

namespace quenvo::platform {

namespace {

// Non-negative NTSTATUS values are success.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// Closes the provider when the holder leaves scope; a null handle means nothing was opened.
struct Algorithm {
    BCRYPT_ALG_HANDLE Handle = nullptr;
    ~Algorithm() {
        if (Handle != nullptr) {
            BCryptCloseAlgorithmProvider(Handle, 0);
        }
    }
};

// Destroys the imported key when the holder leaves scope, if one was imported.
struct Key {
    BCRYPT_KEY_HANDLE Handle = nullptr;
    ~Key() {
        if (Handle != nullptr) {
            BCryptDestroyKey(Handle);
        }
    }
};

// Returns the 32-byte digest, or nullopt if any CNG step fails. An empty message skips the loop
// and still finishes to the digest of empty input.
std::optional<std::vector<UCHAR>> sha256(std::string_view message) {
    Algorithm algorithm;
    if (!succeeded(
            BCryptOpenAlgorithmProvider(&algorithm.Handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return std::nullopt;
    }
    std::vector<UCHAR> digest(32);
    // BCryptHash is Windows 10's; the hash object keeps the store working on older ones.
    DWORD objectSize = 0;
    ULONG written = 0;
    if (!succeeded(BCryptGetProperty(algorithm.Handle, BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize,
                                     &written, 0))) {
        return std::nullopt;
    }
    // Caller-held memory for the hash object. It outlives the handle, because hash is destroyed
    // before object leaves scope.
    std::vector<UCHAR> object(objectSize);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!succeeded(
            BCryptCreateHash(algorithm.Handle, &hash, object.data(), objectSize, nullptr, 0, 0))) {
        // Creation failed, so there is no hash handle to destroy.
        return std::nullopt;
    }
    bool ok = true;
    std::string_view rest = message;
    while (ok && !rest.empty()) {
        // Pieces of at most 2^30 bytes always fit a ULONG, so a 3 GiB message goes in as three 1
        // GiB calls.
        const std::size_t chunk = std::min<std::size_t>(rest.size(), 1U << 30);
        ok =
            succeeded(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data())),
                                     static_cast<ULONG>(chunk), 0));
        rest.remove_prefix(chunk);
    }
    // Finishing is skipped after a failed update, but the hash handle is destroyed either way.
    ok = ok && succeeded(BCryptFinishHash(hash, digest.data(), 32, 0));
    BCryptDestroyHash(hash);
    if (!ok) {
        return std::nullopt;
    }
    return digest;
}

} // namespace

bool verifyEcdsaP256Sha256(std::string_view message, std::string_view derSignature,
                           const formats::EcP256PublicKey& key) {
    // A signature that does not parse as DER is rejected before any CNG work.
    std::optional<formats::EcP256RawSignature> raw = formats::ecdsaDerToRaw(derSignature);
    if (!raw) {
        return false;
    }
    const std::optional<std::vector<UCHAR>> digest = sha256(message);
    if (!digest) {
        return false;
    }
    // The key as CNG's public-key blob: its header, then X and Y. This form imports on
    // every CNG, Wine's included, where the X.509 decoders may not know EC keys.
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + key.size());
    // Zero-initialised so that the remaining fields stay zero. cbKey is the length of one
    // coordinate, 32 bytes for P-256.
    BCRYPT_ECCKEY_BLOB header{};
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header.cbKey = 32;
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, key.data(), key.size());

    Algorithm algorithm;
    Key imported;
    // A failed open short-circuits the import, and both holders release whatever was made.
    if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm.Handle, BCRYPT_ECDSA_P256_ALGORITHM,
                                               nullptr, 0)) ||
        !succeeded(BCryptImportKeyPair(algorithm.Handle, nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                       &imported.Handle, blob.data(),
                                       static_cast<ULONG>(blob.size()), 0))) {
        return false;
    }
    // A mutable copy, because CNG takes the hash through a non-const pointer.
    std::vector<UCHAR> digestBytes = *digest;
    // Any failure status, a signature that does not match included, gives false.
    return succeeded(BCryptVerifySignature(imported.Handle, nullptr, digestBytes.data(),
                                           static_cast<ULONG>(digestBytes.size()), raw->data(),
                                           static_cast<ULONG>(raw->size()), 0));
}

} // namespace quenvo::platform
