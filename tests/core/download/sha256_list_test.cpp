/*
 * Checks Sha256List::Parse on text in the sha256sum output format, its Find verdicts (Listed,
 * NotListed, Contradicted), and Sha256ListUrl, which derives the list's address from the
 * catalogue's address. Lines that do not fit the format exactly are skipped, not rejected as a
 * whole.
 */
#include "core/download/sha256_list.h"

#include <gtest/gtest.h>

namespace quenvo {
namespace {

const std::string kA = std::string(64, 'a');
// Ends in "0" so that it is a valid 64-digit hex sum distinct from kA.
const std::string kB = std::string(63, 'b') + "0";

TEST(Sha256ListTest, ReadsTheLinesThatSha256sumWritesAndSkipsTheRest) {
    const std::string text =
        "# made by the publisher\n"
        "\n" +
        std::string(64, 'A') + "  setup.exe\r\n" + kB + " *archivo con espacios.zip\n" + kB +
        " missing-mode.exe\n" + kB.substr(1) + "   short.exe\n" + "zz" + kB.substr(2) +
        "  nothex.exe\n" + "SHA256 (bsd.exe) = " + kB + "\n" + "\\" + kA +
        "  back\\\\slash\\nline.exe\n" + "\\" + kA + "  bad\\escape.exe\n" + kA + "  ";
    const Sha256List list = Sha256List::Parse(text);
    const std::pair<const char*, std::string> listed[] = {
        {"setup.exe", kA},
        {"archivo con espacios.zip", kB},
        {"back\\slash\nline.exe", kA},
    };
    for (const auto& [name, sum] : listed) {
        const Sha256Listing found = list.Find(name);
        EXPECT_EQ(found.Verdict, Sha256Listing::Kind::Listed) << name;
        EXPECT_EQ(found.Sum, sum) << name;
    }
    // Names match exactly and by letter case. The CR of a CRLF line is stripped rather than kept
    // in the name, and an empty name is never listed.
    for (const char* name : {"missing-mode.exe", "short.exe", "nothex.exe", "bsd.exe",
                             "bad\\escape.exe", "", "SETUP.EXE", "setup.exe\r"}) {
        EXPECT_EQ(list.Find(name).Verdict, Sha256Listing::Kind::NotListed) << name;
    }
}

TEST(Sha256ListTest, ANameWithTwoDifferentSumsIsAContradiction) {
    // a.exe appears twice with the same sum in different letter case, which is not a
    // contradiction. b.exe appears with kB and then kA, which is one, even though kB is repeated
    // after.
    const Sha256List list =
        Sha256List::Parse(kA + "  a.exe\n" + kB + "  b.exe\n" + std::string(64, 'A') + " *a.exe\n" +
                          kA + "  b.exe\n" + kB + "  b.exe\n");
    EXPECT_EQ(list.Find("a.exe").Verdict, Sha256Listing::Kind::Listed);
    EXPECT_EQ(list.Find("b.exe").Verdict, Sha256Listing::Kind::Contradicted);
    // A text of only comments and blank lines yields an empty list.
    EXPECT_TRUE(Sha256List::Parse("# nothing\n\n").empty());
}

TEST(Sha256ListUrlTest, ReplacesTheLastPathSegment) {
    // The last path segment is replaced by the fixed name bdzal12.sha256, and any query or
    // fragment is dropped. A bare host gains the name after a "/". Text with no scheme gives an
    // empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"https://host/a/bdzal12.json", "https://host/a/bdzal12.sha256"},
        {"https://host/bdzal12.json", "https://host/bdzal12.sha256"},
        {"http://127.0.0.1:8080/x/y/catalogo.json?v=2#top",
         "http://127.0.0.1:8080/x/y/bdzal12.sha256"},
        {"https://host/a/", "https://host/a/bdzal12.sha256"},
        {"https://host", "https://host/bdzal12.sha256"},
        {"", ""},
        {"no address", ""},
    };
    for (const auto& [catalogue, list] : cases) {
        EXPECT_EQ(Sha256ListUrl(catalogue), list) << catalogue;
    }
}

} // namespace
} // namespace quenvo
