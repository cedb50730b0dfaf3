/*
 * Checks a P-256 signature with OpenSSL: the raw key is wrapped as SubjectPublicKeyInfo DER,
 * parsed into an EVP key, and verified in one EVP_DigestVerify call. Custom deleters free both
 * OpenSSL objects on every return.
 */
#include "platform/signature.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <optional>
#include <string>

namespace quenvo::platform {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool verifyEcdsaP256Sha256(std::string_view message, std::string_view derSignature,
                           const formats::EcP256PublicKey& key) {
    // The same strict reading as on Windows, so that both systems accept the same bytes.
    if (!formats::ecdsaDerToRaw(derSignature)) {
        return false;
    }
    const std::string spki = formats::p256SpkiDer(key);
    // d2i_PUBKEY advances the pointer it is given, so a separate cursor is passed.
    const auto* cursor = reinterpret_cast<const unsigned char*>(spki.data());
    const std::unique_ptr<EVP_PKEY, KeyFree> publicKey(
        d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!publicKey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(
               context.get(), reinterpret_cast<const unsigned char*>(derSignature.data()),
               derSignature.size(), reinterpret_cast<const unsigned char*>(message.data()),
               message.size()) == 1;
}

} // namespace quenvo::platform
