/*
 * Makes a fresh P-256 key with the openssl command, derives its public PEM and parses it into the
 * key type the code under test reads. sign writes the bytes to a numbered file in the key's folder
 * and has openssl sign that file. Failures are recorded with EXPECT_TRUE, so the test fails while
 * construction goes on with empty values.
 */
#include "support/signing_key.h"

#include "support/run_capture.h"
#include "support/sandbox.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace quenvo::test {

SigningKey::SigningKey(const std::filesystem::path& folder, const std::string& name)
    : folder_(folder), privatePath_((folder / (name + ".pem")).string()) {
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(RunAndCapture(
        {"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", privatePath_}));
    const std::optional<std::string> pem =
        RunAndCapture({"openssl", "pkey", "-in", privatePath_, "-pubout"});
    EXPECT_TRUE(pem);
    publicPem_ = pem.value_or("");
    const std::optional<formats::EcP256PublicKey> key = formats::p256KeyFromPem(publicPem_);
    EXPECT_TRUE(key);
    publicKey_ = key.value_or(formats::EcP256PublicKey{});
}

std::string SigningKey::sign(std::string_view bytes) const {
    // One counter shared by every instance and thread gives each call its own input and signature
    // file.
    static std::atomic<int> counter{0};
    const std::string stem = (folder_ / ("signed-" + std::to_string(++counter))).string();
    {
        std::ofstream out(stem, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The signature goes to a file, not to standard output; nothing comes back only when openssl
    // fails.
    if (!RunAndCapture(
            {"openssl", "dgst", "-sha256", "-sign", privatePath_, "-out", stem + ".sig", stem})) {
        return {};
    }
    return ReadFile(stem + ".sig");
}

} // namespace quenvo::test
