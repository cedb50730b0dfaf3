#include "platform/sha256.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace quenvo {
namespace {

// The test vectors of FIPS 180-2.
const std::pair<std::string, const char*> kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, KnownVectorsWholeAndInPieces) {
    platform::Sha256 hash;
    for (const auto& [text, sum] : kVectors) {
        hash.update(text.data(), text.size());
        EXPECT_EQ(hash.finishHex(), sum);
        // After a finish the object starts over; pieces of any size give the same sum.
        for (std::size_t at = 0; at < text.size(); at += 777) {
            hash.update(text.data() + at, std::min<std::size_t>(777, text.size() - at));
        }
        EXPECT_EQ(hash.finishHex(), sum);
    }
    hash.update("junk", 4);
    hash.reset();
    hash.update("abc", 3);
    EXPECT_EQ(hash.finishHex(), kVectors[1].second);
}

} // namespace
} // namespace quenvo
