// A throwaway P-256 key pair made by the openssl command for one test, and signatures made
// with it the way a publisher makes them (`openssl dgst -sha256 -sign`).
#pragma once

#include "platform/formats/ecdsa_key.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quenvo::test {

class SigningKey {
  public:
    // Writes the private key into `folder` under `name`.pem; fails the test when openssl
    // cannot make it.
    SigningKey(const std::filesystem::path& folder, const std::string& name);

    const std::string& privateKeyPath() const { return privatePath_; }
    const std::string& publicKeyPem() const { return publicPem_; }
    const formats::EcP256PublicKey& publicKey() const { return publicKey_; }
    // The DER signature of `bytes`; empty when openssl failed.
    std::string sign(std::string_view bytes) const;

  private:
    std::filesystem::path folder_;
    std::string privatePath_;
    std::string publicPem_;
    formats::EcP256PublicKey publicKey_{};
};

} // namespace quenvo::test
