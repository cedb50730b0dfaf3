/*
 * Tests how the signed index is written and read back. A `SignedIndex` written by
 * `SignedIndexJson` must parse back with the same serial, expiry and file entries.
 * `ParseSignedIndex` must refuse any text that strays from the full form. `ParseUtcInstant` and
 * `FormatUtcInstant` convert between "YYYY-MM-DDTHH:MM:SSZ" text and seconds since 1970. The
 * helpers build index text from parts, so each bad case changes one part of an otherwise good
 * document.
 */
#include "core/catalogue/signed_index.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// Sums of 64 characters; the bad cases show that a sum one character shorter is refused.
const std::string kSumA(64, 'a');
const std::string kSumB(64, 'b');

// `head` is placed before the serial, so a head that already holds "serial" gives a duplicate
// member, which the bad cases expect to be refused.
std::string document(const std::string& serial, const std::string& expires,
                     const std::string& files,
                     const std::string& head = "\"format\": \"quenvo-index\", \"version\": 1") {
    return "{" + head + ", \"serial\": " + serial + ", \"expires\": " + expires +
           ", \"files\": " + files + "}";
}

// Names both files the index must list; an index naming only the catalogue is one of the bad
// cases. A size of 0 for the list is accepted here.
std::string bothFiles() {
    return "{\"bdzal12.json\": {\"size\": 10, \"sha256\": \"" + kSumA +
           "\"}, \"bdzal12.sha256\": {\"size\": 0, \"sha256\": \"" + kSumB + "\"}}";
}

TEST(SignedIndexTest, WrittenIndexReadsBackTheSame) {
    SignedIndex index;
    index.Serial = 42;
    // The expiry comes from parsing, so writing it must give back the same text, as the search
    // below checks.
    index.ExpiresAt = *ParseUtcInstant("2027-01-31T23:59:59Z");
    index.Files[kCatalogueFileName] = {1234, kSumA};
    index.Files[kSha256ListFileName] = {99, kSumB};
    const std::string json = SignedIndexJson(index);
    EXPECT_NE(json.find("\"expires\": \"2027-01-31T23:59:59Z\""), std::string::npos);
    const auto read = ParseSignedIndex(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serial, 42);
    EXPECT_EQ(read->ExpiresAt, index.ExpiresAt);
    EXPECT_EQ(read->Files.at(kCatalogueFileName).Size, 1234);
    EXPECT_EQ(read->Files.at(kSha256ListFileName).Sha256, kSumB);
}

TEST(SignedIndexTest, AnythingButTheWholeFormIsUnreadable) {
    const std::string good = document("7", "\"2027-01-31T23:59:59Z\"", bothFiles());
    ASSERT_TRUE(ParseSignedIndex(good));
    // The head gains a member the reader does not know, and the document must still be read.
    EXPECT_TRUE(ParseSignedIndex(
        document("7", "\"2027-01-31T23:59:59Z\"", bothFiles(),
                 "\"format\": \"quenvo-index\", \"version\": 1, \"note\": [1, 2]")))
        << "unknown members are ignored";
    // The cases cover wrong format or version, a negative, fractional or quoted serial, a space or
    // offset in the instant, February 30, hour 24, a bare number for the expiry, and a file named
    // twice.
    const std::vector<std::string> bad = {
        "",
        "[]",
        good.substr(0, good.size() - 1),
        document("7", "\"2027-01-31T23:59:59Z\"", bothFiles(),
                 "\"format\": \"quenvo-catalog\", \"version\": 1"),
        document("7", "\"2027-01-31T23:59:59Z\"", bothFiles(),
                 "\"format\": \"quenvo-index\", \"version\": 2"),
        document("7", "\"2027-01-31T23:59:59Z\"", bothFiles(),
                 "\"format\": \"quenvo-index\", \"version\": 1, \"serial\": 8"),
        document("-1", "\"2027-01-31T23:59:59Z\"", bothFiles()),
        document("7.5", "\"2027-01-31T23:59:59Z\"", bothFiles()),
        document("\"7\"", "\"2027-01-31T23:59:59Z\"", bothFiles()),
        document("7", "\"2027-01-31 23:59:59Z\"", bothFiles()),
        document("7", "\"2027-01-31T23:59:59+00:00\"", bothFiles()),
        document("7", "\"2027-02-30T00:00:00Z\"", bothFiles()),
        document("7", "\"2027-01-31T24:00:00Z\"", bothFiles()),
        document("7", "1800000000", bothFiles()),
        document("7", "\"2027-01-31T23:59:59Z\"",
                 "{\"bdzal12.json\": {\"size\": 10, \"sha256\": \"" + kSumA + "\"}}"),
        document("7", "\"2027-01-31T23:59:59Z\"",
                 "{\"bdzal12.json\": {\"size\": 10, \"sha256\": \"" + kSumA.substr(1) +
                     "\"}, \"bdzal12.sha256\": {\"size\": 0, \"sha256\": \"" + kSumB + "\"}}"),
        document("7", "\"2027-01-31T23:59:59Z\"",
                 "{\"bdzal12.json\": {\"size\": -1, \"sha256\": \"" + kSumA +
                     "\"}, \"bdzal12.sha256\": {\"size\": 0, \"sha256\": \"" + kSumB + "\"}}"),
        document("7", "\"2027-01-31T23:59:59Z\"",
                 "{\"bdzal12.json\": {\"size\": 10, \"sha256\": \"" + kSumA +
                     "\"}, \"bdzal12.json\": {\"size\": 10, \"sha256\": \"" + kSumB +
                     "\"}, \"bdzal12.sha256\": {\"size\": 0, \"sha256\": \"" + kSumB + "\"}}"),
    };
    // The index is printed so a failure names its case.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(ParseSignedIndex(bad[i])) << i << ": " << bad[i];
    }
}

TEST(SignedIndexTest, InstantsAreUtcSecondsSince1970) {
    EXPECT_EQ(ParseUtcInstant("1970-01-01T00:00:00Z"), 0);
    // There are 10957 days to 2000-01-01, then 31 + 29 more to March 1, making 11017 days × 86400
    // + 1 = 951868801.
    EXPECT_EQ(ParseUtcInstant("2000-03-01T00:00:01Z"), 951868801);
    EXPECT_EQ(ParseUtcInstant("2024-02-29T12:00:00Z"), 1709208000);
    // 2023 is no leap year, so February 29 does not exist.
    EXPECT_FALSE(ParseUtcInstant("2023-02-29T12:00:00Z"));
    // Only an upper-case T and Z are accepted.
    EXPECT_FALSE(ParseUtcInstant("2024-02-29t12:00:00z"));
    EXPECT_EQ(FormatUtcInstant(1709208000), "2024-02-29T12:00:00Z");
}

} // namespace
} // namespace quenvo
