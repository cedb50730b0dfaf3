// The system's ECDSA check (OpenSSL here, CNG in the Windows build under Wine), with two
// key pairs and signatures that openssl made at build time.
#include "platform/formats/ecdsa_key.h"
#include "platform/signature.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// Joins the name onto the directory given by the QUENVO_TEST_SIGNING_DIR macro with a forward
// slash and returns that file's contents through test::ReadFile.
std::string fixture(const std::string& name) {
    return test::ReadFile(std::string(QUENVO_TEST_SIGNING_DIR) + "/" + name);
}

// A PEM that does not parse is recorded as a non-fatal failure naming the file. A
// default-constructed key is then returned, so the calling test runs on and its own checks fail
// instead of stopping.
formats::EcP256PublicKey publicKey(const std::string& name) {
    const std::optional<formats::EcP256PublicKey> key = formats::p256KeyFromPem(fixture(name));
    EXPECT_TRUE(key) << name;
    return key.value_or(formats::EcP256PublicKey{});
}

// Both cross checks must fail, which shows that the result depends on the key and not only on the
// signature being well formed.
TEST(SignatureTest, EachKeyVerifiesItsOwnSignatureAndRefusesTheOthers) {
    const std::string message = fixture("message.txt");
    const formats::EcP256PublicKey a = publicKey("public-a.pem");
    const formats::EcP256PublicKey b = publicKey("public-b.pem");
    const std::string byA = fixture("message-a.sig");
    const std::string byB = fixture("message-b.sig");
    ASSERT_FALSE(message.empty());
    EXPECT_TRUE(platform::verifyEcdsaP256Sha256(message, byA, a));
    EXPECT_TRUE(platform::verifyEcdsaP256Sha256(message, byB, b));
    EXPECT_FALSE(platform::verifyEcdsaP256Sha256(message, byA, b));
    EXPECT_FALSE(platform::verifyEcdsaP256Sha256(message, byB, a));
}

// Flips one bit in each byte of the message and then in each byte of the signature. Every single
// change must be refused, and so must an extra trailing byte and an empty signature.
TEST(SignatureTest, AnyChangedByteOfTheMessageOrSignatureIsRefused) {
    const std::string message = fixture("message.txt");
    const std::string signature = fixture("message-a.sig");
    const formats::EcP256PublicKey key = publicKey("public-a.pem");
    for (std::size_t at = 0; at < message.size(); ++at) {
        std::string tampered = message;
        // XOR with 0x01 toggles the lowest bit, so 'a' (0x61) becomes '`' (0x60).
        tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
        EXPECT_FALSE(platform::verifyEcdsaP256Sha256(tampered, signature, key)) << at;
    }
    for (std::size_t at = 0; at < signature.size(); ++at) {
        std::string tampered = signature;
        tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
        EXPECT_FALSE(platform::verifyEcdsaP256Sha256(message, tampered, key)) << at;
    }
    EXPECT_FALSE(platform::verifyEcdsaP256Sha256(message + "x", signature, key));
    EXPECT_FALSE(platform::verifyEcdsaP256Sha256(message, "", key));
}

// ecdsaDerToRaw turns a DER sequence of two integers into a fixed block in which byte 31 ends r
// and byte 63 ends s. A short r, such as the single byte 0x05, is right-aligned so that it still
// ends at byte 31. The one leading zero that DER needs before a value whose top bit is set is
// dropped.
TEST(SignatureTest, DerSignaturesBecomeFixedSizeNumbers) {
    struct Case {
        std::string der;
        std::optional<std::string> r; // last byte of r, or nothing when refused
    };
    const std::string r32(32, '\x11');
    const std::string s32(32, '\x22');
    const std::string highR = std::string(1, '\x80') + std::string(31, '\x01');
    // Builds the header from tag 0x30 and a one-byte length, which is enough here because the
    // longest body is 69 bytes. Two 32-byte integers give a 68-byte body and a 70-byte whole.
    const auto seq = [](const std::string& body) {
        return std::string(1, '\x30') + static_cast<char>(body.size()) + body;
    };
    const auto integer = [](const std::string& value) {
        return std::string(1, '\x02') + static_cast<char>(value.size()) + value;
    };
    // Only the first three cases are accepted. The cut at 40 bytes ends two bytes into s, whose
    // length still claims 32.
    const std::vector<Case> cases = {
        {seq(integer(r32) + integer(s32)), std::string(1, '\x11')},
        {seq(integer(std::string(1, '\0') + highR) + integer(s32)), std::string(1, '\x01')},
        {seq(integer(std::string(1, '\x05')) + integer(s32)), std::string(1, '\x05')},
        // A sign bit, a needless leading zero, a value too long, bytes after the sequence,
        // a wrong tag, a length that overruns.
        {seq(integer(highR) + integer(s32)), std::nullopt},
        {seq(integer(std::string(1, '\0') + r32) + integer(s32)), std::nullopt},
        {seq(integer(std::string(33, '\x11')) + integer(s32)), std::nullopt},
        {seq(integer(r32) + integer(s32)) + "x", std::nullopt},
        {std::string(1, '\x31') + seq(integer(r32) + integer(s32)).substr(1), std::nullopt},
        {seq(integer(r32) + integer(s32)).substr(0, 40), std::nullopt},
        {seq(integer(r32)), std::nullopt},
        {"", std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto raw = formats::ecdsaDerToRaw(cases[i].der);
        ASSERT_EQ(raw.has_value(), cases[i].r.has_value()) << i;
        if (raw) {
            EXPECT_EQ(static_cast<char>((*raw)[31]), (*cases[i].r)[0]) << i;
            EXPECT_EQ((*raw)[63], 0x22) << i;
        }
    }
}

// 91 bytes is the DER SubjectPublicKeyInfo of an uncompressed P-256 key: a 26-byte header and a
// 65-byte point.
TEST(SignatureTest, OnlyP256PublicKeysAreRead) {
    const std::string pem = fixture("public-a.pem");
    const auto key = formats::p256KeyFromPem(pem);
    ASSERT_TRUE(key);
    EXPECT_EQ(formats::p256SpkiDer(*key).size(), 91U);
    EXPECT_FALSE(formats::p256KeyFromPem(fixture("key-a.pem")));
    EXPECT_FALSE(
        formats::p256KeyFromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"));
    EXPECT_FALSE(formats::p256KeyFromPem(""));
}

} // namespace
} // namespace quenvo
