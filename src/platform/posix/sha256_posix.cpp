/*
 * Computes SHA-256 through OpenSSL's EVP digests, with one context per object from construction to
 * destruction. Finishing and resetting both re-initialise that same context, so one object serves
 * any number of digests in turn.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace quenvo::platform {

struct Sha256::State {
    EVP_MD_CTX* Context = nullptr;
};

namespace {

void begin(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error(kSha256StartFailure);
    }
}

} // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->Context = EVP_MD_CTX_new();
    if (state_->Context == nullptr) {
        throw std::runtime_error(kSha256StartFailure);
    }
    // A constructor that throws never runs the destructor, so the context is freed here before
    // rethrowing.
    try {
        begin(state_->Context);
    } catch (...) {
        EVP_MD_CTX_free(state_->Context);
        throw;
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->Context);
}

void Sha256::update(const void* data, std::size_t size) {
    // A zero-length update skips OpenSSL entirely, so a null pointer with size 0 is accepted.
    if (size > 0 && EVP_DigestUpdate(state_->Context, data, size) != 1) {
        throw std::runtime_error(kSha256ComputeFailure);
    }
}

std::string Sha256::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->Context, digest, &size) != 1) {
        throw std::runtime_error(kSha256ComputeFailure);
    }
    begin(state_->Context);
    return digestHex(digest, size);
}

void Sha256::reset() {
    begin(state_->Context);
}

} // namespace quenvo::platform
