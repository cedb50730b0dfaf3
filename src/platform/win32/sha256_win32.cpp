/*
 * Streams bytes into a SHA-256 digest through Windows CNG and returns the digest as hex text. The
 * constructor opens the provider, sizes the caller-held hash object and starts a hash. After that,
 * update feeds data and finishHex finishes the hash and at once starts a fresh one, so one object
 * can hash many inputs in turn. Every CNG failure throws std::runtime_error.
 */
#include "platform/sha256.h"

#include <windows.h>

#include <algorithm>
#include <bcrypt.h>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quenvo::platform {

namespace {

// A SHA-256 digest is 32 bytes, and finishHex asks CNG for exactly this many.
constexpr ULONG kDigestSize = 32;

// NTSTATUS success and informational codes are non-negative, so only the negative error range
// counts as failure.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

} // namespace

// Vista's CNG wants the caller to hold the hash object's memory, so it is kept here.
struct Sha256::State {
    BCRYPT_ALG_HANDLE Algorithm = nullptr;
    BCRYPT_HASH_HANDLE Hash = nullptr;
    std::vector<UCHAR> HashObject;

    ~State() {
        if (Hash != nullptr) {
            BCryptDestroyHash(Hash);
        }
        if (Algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(Algorithm, 0);
        }
    }

    // A fresh hash with nothing added; a finished CNG hash cannot be used again.
    void begin() {
        if (Hash != nullptr) {
            BCryptDestroyHash(Hash);
            Hash = nullptr;
        }
        if (!succeeded(BCryptCreateHash(Algorithm, &Hash, HashObject.data(),
                                        static_cast<ULONG>(HashObject.size()), nullptr, 0, 0))) {
            // Cleared so that the destructor never destroys a handle that was never made.
            Hash = nullptr;
            throw std::runtime_error(kSha256StartFailure);
        }
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!succeeded(
            BCryptOpenAlgorithmProvider(&state_->Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        // A failed open leaves no provider for ~State to close.
        state_->Algorithm = nullptr;
        throw std::runtime_error(kSha256StartFailure);
    }
    DWORD objectSize = 0;
    ULONG written = 0;
    if (!succeeded(BCryptGetProperty(state_->Algorithm, BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&objectSize), sizeof(objectSize),
                                     &written, 0))) {
        // Throwing here still runs ~State, because state_ is already built, so the open provider
        // is closed.
        throw std::runtime_error(kSha256StartFailure);
    }
    // CNG writes the hash's working state into this buffer. It is sized only here, so it never
    // moves while Hash refers to it.
    state_->HashObject.resize(objectSize);
    state_->begin();
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    // CNG takes at most a ULONG of bytes per call.
    auto* bytes = static_cast<const UCHAR*>(data);
    while (size > 0) {
        // With a 64-bit size_t, 5 GiB (5368709120 bytes) goes in as 4294967295 bytes and then
        // 1073741825.
        const auto piece =
            static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
        if (!succeeded(BCryptHashData(state_->Hash, const_cast<PUCHAR>(bytes), piece, 0))) {
            throw std::runtime_error(kSha256ComputeFailure);
        }
        bytes += piece;
        size -= piece;
    }
}

std::string Sha256::finishHex() {
    UCHAR digest[kDigestSize];
    if (!succeeded(BCryptFinishHash(state_->Hash, digest, kDigestSize, 0))) {
        throw std::runtime_error(kSha256ComputeFailure);
    }
    // A finished CNG hash cannot take more data, so a new one is made at once. If that restart
    // fails, this throws even though the digest was computed.
    state_->begin();
    return digestHex(digest, kDigestSize);
}

// Discards everything added since the last finish by replacing the hash with a new, empty one.
void Sha256::reset() {
    state_->begin();
}

} // namespace quenvo::platform
