// SHA-256 from the system's own cryptography: OpenSSL's EVP on POSIX systems, CNG
// (BCrypt) on Windows, which ships no OpenSSL. One object per running hash, used by one
// thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quenvo::platform {

// What a Sha256 throws (std::runtime_error) when the system's cryptography fails it.
inline constexpr const char* kSha256StartFailure = "El sistema no pudo empezar una suma SHA-256";
inline constexpr const char* kSha256ComputeFailure = "El sistema no pudo calcular una suma SHA-256";

class Sha256 {
  public:
    // Throws std::runtime_error (kSha256StartFailure) when the system offers no SHA-256.
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Adds `size` bytes to the hash.
    void update(const void* data, std::size_t size);
    // The hash of every byte added since the start or the last Reset, as 64 lower-case
    // hex digits; the object then starts over with nothing added.
    std::string finishHex();
    // Forgets every byte added so far.
    void reset();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The 32 bytes of a digest as 64 lower-case hex digits.
inline std::string digestHex(const unsigned char* digest, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0f];
    }
    return text;
}

} // namespace quenvo::platform
