/*
 * Checks how version texts are ordered and when an update is offered. CompareVersionTexts is run
 * on pairs in both directions, ParseVersion on texts that should and should not yield a version,
 * and IsActualizable on pairs of catalogue and installed texts. All three are driven from tables,
 * so a new case needs only one row.
 */
#include "core/inventory/version_order.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// Turns the optional ordering into one character so a table row can state its expectation. An
// empty optional, meaning either text has no order, gives '?'.
char orderSign(const std::string& a, const std::string& b) {
    const std::optional<std::strong_ordering> order = CompareVersionTexts(a, b);
    if (!order) {
        return '?';
    }
    return *order < 0 ? '<' : (*order > 0 ? '>' : '=');
}

// Pairs of version texts as publishers and uninstall entries write them, and their order.
TEST(VersionOrderTest, RealWorldVersionTexts) {
    // A row reads left to right as "A Order B". For example, {"2.10", '>', "2.9"} says 2.10 is the
    // newer version.
    struct Case {
        std::string A;
        char Order;
        std::string B;
    };
    const std::vector<Case> cases = {
        // Parts compare as numbers; missing parts count as 0.
        {"2.10", '>', "2.9"},
        {"1.0", '=', "1.0.0"},
        {"1.0.0", '=', "1.0.0.0"},
        {"1", '=', "1.0"},
        {"3.0.20", '>', "3.0.9"},
        {"118.0.10", '>', "118.0.2"},
        {"24.08", '>', "23.01"},
        {"23.01", '<', "23.1.1"},
        {"1.01", '=', "1.1"},
        {"10.0.19041.1", '>', "10.0.19041"},
        {"0.9.9", '<', "1.0"},
        {"2023.10", '>', "2023.9"},
        {"1.0.0.12345678901234567890", '>', "1.0.0.9999999999999999999"},
        {"8.5.7_1", '=', "8.5.7.1"},
        {"1_2_3", '=', "1.2.3"},
        // Spaces, a leading "v" and build metadata are ignored.
        {" 1.2.3 ", '=', "1.2.3"},
        {"v1.2.3", '=', "1.2.3"},
        {"V2.0", '=', "2.0"},
        {"1.0+build.5", '=', "1.0"},
        {"1.0.0+20130313144700", '=', "1.0.0"},
        {"2.0+1", '<', "2.0.1"},
        // Pre-release labels, directly or after "-" or ".", with or without a number.
        {"1.0-beta2", '<', "1.0"},
        {"1.0b2", '=', "1.0-beta2"},
        {"1.0rc1", '>', "1.0b2"},
        {"1.0rc1", '<', "1.0"},
        {"1.0.rc1", '=', "1.0rc1"},
        {"2.0-preview", '<', "2.0"},
        {"2.0-pre", '=', "2.0-preview"},
        {"2.0-preview", '<', "2.0-rc"},
        {"1.0-alpha", '=', "1.0a"},
        {"1.0-dev", '<', "1.0-alpha"},
        {"1.0a", '<', "1.0b"},
        {"1.0-BETA", '=', "1.0-beta"},
        {"1.0.0-RC1", '=', "1.0.0rc1"},
        {"1.0-beta10", '>', "1.0-beta9"},
        {"1.0-beta", '<', "1.0-beta1"},
        {"1.0-beta.2", '=', "1.0-beta2"},
        {"3.12.0a1", '<', "3.12.0b1"},
        {"3.12.0b1", '<', "3.12.0rc1"},
        {"3.12.0rc1", '<', "3.12.0"},
        {"7.0.100-rc.1.23463.5", '<', "7.0.100"},
        {"7.0.100-rc.2.23502.2", '>', "7.0.100-rc.1.23463.5"},
        {"2.0-beta", '>', "1.9"},
        {"1.0-rc1", '=', "1.0.0-rc1"},
        // Any other text after the numeric parts makes no difference.
        {"1.1.1w", '=', "1.1.1"},
        {"2.0 (x64)", '=', "2.0"},
        {"1.0-2", '=', "1.0"},
        {"2.42.0.windows.2", '=', "2.42.0"},
        {"1.0 beta", '=', "1.0"},
        {"1.0-prerelease", '=', "1.0"},
        {"5.1.2 Build 14958", '=', "5.1.2"},
        // Text without a digit is an unknown version, which has no order.
        {"", '?', "1.0"},
        {"1.0", '?', "   "},
        {"v", '?', "1.0"},
        {"desconocida", '?', "1.0"},
        {"+5", '?', "1.0"},
    };
    // Each row is checked both ways round, so one row covers both argument orders.
    for (const Case& c : cases) {
        EXPECT_EQ(orderSign(c.A, c.B), c.Order) << c.A << " vs " << c.B;
        // Swapping the arguments turns '<' into '>' and '>' into '<'. It leaves '=' and '?'
        // unchanged, so an unknown text must give no order from either side.
        const char reverse = c.Order == '<' ? '>' : (c.Order == '>' ? '<' : c.Order);
        EXPECT_EQ(orderSign(c.B, c.A), reverse) << c.B << " vs " << c.A;
    }
}

TEST(VersionOrderTest, UnknownVersions) {
    // None of these may yield a version. Note "+1.0": it holds digits, but they follow a leading
    // plus.
    for (const char* text : {"", " ", "v", "V.", "desconocida", "N/A", "+1.0"}) {
        EXPECT_FALSE(ParseVersion(text)) << '"' << text << '"';
    }
    // Each of these must parse. The digit may stand alone, follow a word, or come before trailing
    // text.
    for (const char* text : {"0", "v0", "Versión 2", "build 7", "1.0 (x64)"}) {
        EXPECT_TRUE(ParseVersion(text)) << '"' << text << '"';
    }
}

// IsActualizable(latest, installed) must be true only when the catalogue text orders strictly
// above the installed one. Equal versions after zero padding give false. Text ignored by the
// ordering, such as "w" or "(x64)", gives false. An unknown text on either side gives false.
TEST(VersionOrderTest, ActualizableOnlyWhenTheCatalogueIsStrictlyNewer) {
    struct Case {
        std::string Latest;
        std::string Installed;
        bool Expected;
    };
    const std::vector<Case> cases = {
        {"3.0", "2.9.9", true},     {"2.10", "2.9", true},         {"1.0.1", "1.0", true},
        {"1.0", "1.0-rc1", true},   {"118.0.2", "118.0.1", true},  {"1.0", "1.0.0", false},
        {"1.0", "1.0.0.0", false},  {"1.0", "1.1", false},         {"2.0-beta", "2.0", false},
        {"1.1.1w", "1.1.1", false}, {"2.0 (x64)", "2.0", false},   {"1.0-2", "1.0", false},
        {"3.0", "", false},         {"3.0", "desconocida", false}, {"", "1.0", false},
        {"latest", "1.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsActualizable(c.Latest, c.Installed), c.Expected)
            << c.Latest << " over " << c.Installed;
    }
}

} // namespace
} // namespace quenvo
