/*
 * Checks that SubstringAutomaton, built once from a set of texts, gives for each text the index of
 * the first name containing it, with ASCII case ignored, exactly as a plain scan of every name
 * would. scanEveryName is that reference, and automatonFor runs the automaton on the same inputs.
 * A table of hand-made cases holds both to fixed answers, and a seeded random test compares the
 * two on many overlapping inputs.
 */
#include "core/inventory/substring_automaton.h"
#include "platform/formats/ascii_text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {
namespace {

// The straightforward scan the automaton stands for: every name, in order, for every text,
// both upper-cased in ASCII.
std::vector<std::size_t> scanEveryName(const std::vector<std::string_view>& texts,
                                       const std::vector<std::string_view>& names) {
    std::vector<std::size_t> first;
    for (const std::string_view text : texts) {
        std::size_t found = SubstringAutomaton::kNotFound;
        const std::string upperText = formats::upperCaseAscii(text);
        // An empty text skips the loop and stays kNotFound. The break keeps the lowest name index,
        // which the automaton must also return.
        for (std::size_t i = 0; i < names.size() && !upperText.empty(); ++i) {
            // Both sides are upper-cased byte by byte in ASCII, so only a to z fold and every
            // other byte must match exactly.
            if (formats::upperCaseAscii(names[i]).find(upperText) != std::string::npos) {
                found = i;
                break;
            }
        }
        first.push_back(found);
    }
    return first;
}

std::vector<std::size_t> automatonFor(const std::vector<std::string_view>& texts,
                                      const std::vector<std::string_view>& names) {
    // Texts go to the constructor and names to firstContaining. The result has one index per text,
    // in text order.
    return SubstringAutomaton(texts).firstContaining(names);
}

constexpr std::size_t kNone = SubstringAutomaton::kNotFound;

TEST(SubstringAutomatonTest, TrickyCasesFindTheSameFirstNameAsTheScan) {
    struct Case {
        const char* What;
        std::vector<std::string_view> Texts;
        std::vector<std::string_view> Names;
        std::vector<std::size_t> Expected;
    };
    // Example: "viewer pro" is only in the third name (2), "viewer" first appears in the second
    // (1), and "view" is already in "Foo View" (0).
    const std::vector<Case> cases = {
        {"overlapping texts in one name", {"ABC", "BCD", "CDE"}, {"xxabcdexx"}, {0, 0, 0}},
        {"a text inside another, found in different names",
         {"viewer pro", "viewer", "view"},
         {"Foo View", "Foo Viewer", "Foo Viewer Pro"},
         {2, 1, 0}},
        {"the shorter text found through the longer one's failure",
         {"abcd", "bc", "c"},
         {"zzz", "abcx", "abcd"},
         {2, 1, 1}},
        {"a text that is a suffix of a longer one",
         {"player", "media player", "layer"},
         {"Layered", "Media Player"},
         {1, 1, 0}},
        {"empty text never matches, also beside others",
         {"", "a", ""},
         {"a", ""},
         {kNone, 0, kNone}},
        {"an empty name holds nothing", {"x"}, {"", "x"}, {1}},
        {"no names at all", {"x", ""}, {}, {kNone, kNone}},
        {"ASCII case is ignored both ways", {"FoO", "bAR"}, {"xfOox", "BAR"}, {0, 1}},
        {"accented letters are not folded",
         {"\xC3\xB1"
          "and\xC3\xBA",
          "\xC3\x91"
          "AND\xC3\x9A"},
         {"\xC3\x91"
          "and\xC3\xBA Player"},
         {kNone, kNone}},
        {"UTF-8 bytes match as written, ASCII around them folded",
         {"\xC3\x91"
          "AND\xC3\xBA"},
         {"Visor", "\xC3\x91"
                   "and\xC3\xBA Player"},
         {1}},
        {"a lone continuation byte matches inside a character", {"\xBA"}, {"and\xC3\xBA"}, {0}},
        {"bytes with the high bit set order above ASCII",
         {"\xFF", "\x7F", "a\xFF"},
         {"A\xFF", "\x7F"},
         {0, 1, 0}},
        {"repeated texts share their answer", {"sync", "SYNC", "sync"}, {"Cloud Sync"}, {0, 0, 0}},
        {"a repeated letter run",
         {"aaa", "aa", "a", "aaaa"},
         {"ba", "baab", "aaa"},
         {2, 1, 0, kNone}},
        {"the name is not searched in the text",
         {"Foo Viewer Pro Max"},
         {"Foo Viewer Pro"},
         {kNone}},
        {"a text longer than every name", {"abcdefgh"}, {"abc", "defgh"}, {kNone}},
        {"a NUL byte is a byte like any other",
         {std::string_view("a\0b", 3)},
         {"ab", std::string_view("xa\0b", 4)},
         {1}},
        {"letters next to the ASCII letter range are not folded", {"@[`{"}, {"`{@[", "@[`{"}, {1}},
    };
    // The scan is held to the same expected answers, so each case checks the reference as well as
    // the automaton.
    for (const Case& c : cases) {
        EXPECT_EQ(scanEveryName(c.Texts, c.Names), c.Expected) << c.What << " (scan)";
        EXPECT_EQ(automatonFor(c.Texts, c.Names), c.Expected) << c.What;
    }
}

// Texts and names over a small alphabet (two letters in both cases and the two bytes of
// "ñ") meet each other often, in every overlap and nesting; the automaton must agree with
// the scan on all of them.
TEST(SubstringAutomatonTest, RandomTextsAgreeWithTheScan) {
    // Six bytes: four ASCII letters and a two-byte UTF-8 sequence, so matches can start or end
    // inside a character.
    const std::string alphabet = "abAB\xC3\xB1";
    // A fixed seed makes every round reproducible.
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    auto randomText = [&](std::size_t longest) {
        // Lengths start at 0, so empty texts and names appear.
        std::string text(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
        for (char& c : text) {
            c = alphabet[letter(random)];
        }
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> texts(30);
        std::vector<std::string> names(8);
        for (std::string& text : texts) {
            text = randomText(6);
        }
        for (std::string& name : names) {
            name = randomText(12);
        }
        // The views point into texts and names, which outlive both calls.
        const std::vector<std::string_view> textViews(texts.begin(), texts.end());
        const std::vector<std::string_view> nameViews(names.begin(), names.end());
        // ASSERT stops at the first round that disagrees and prints its number.
        ASSERT_EQ(automatonFor(textViews, nameViews), scanEveryName(textViews, nameViews))
            << "round " << round;
    }
}

} // namespace
} // namespace quenvo
