/*
 * Parses publisher version texts into numeric parts, kept as digit strings, plus an optional
 * pre-release stage, and orders two such versions. ParseVersion trims the text, cuts build
 * metadata at "+", skips to the first digit, collects parts separated by "." or "_", drops
 * trailing zero parts, then lets readStage look for a label. CompareVersions compares the parts
 * pairwise with missing parts as zero, then the stage, then the stage number. CompareVersionTexts
 * and IsActualizable treat a text without digits as unknown, which never orders and never counts
 * as an update.
 */
#include "core/inventory/version_order.h"

#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quenvo {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Takes the digits at the front of `text` and returns them without leading zeros.
std::string takeNumber(std::string_view& text) {
    // An empty result stands for zero: "007" gives "7", "000" gives "", and text that does not
    // start with a digit gives "" and consumes nothing.
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    std::string_view digits = text.substr(0, end);
    text.remove_prefix(end);
    while (!digits.empty() && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return std::string(digits);
}

std::optional<VersionStage> stageOfLabel(std::string_view label) {
    // Only a whole label matches, in any letter case, so "beta" and "b" both give Beta but "betas"
    // gives nothing.
    static constexpr std::array<std::pair<std::string_view, VersionStage>, 8> kLabels = {{
        {"dev", VersionStage::Dev},
        {"alpha", VersionStage::Alpha},
        {"a", VersionStage::Alpha},
        {"beta", VersionStage::Beta},
        {"b", VersionStage::Beta},
        {"pre", VersionStage::Preview},
        {"preview", VersionStage::Preview},
        {"rc", VersionStage::Candidate},
    }};
    for (const auto& [name, stage] : kLabels) {
        if (formats::equalsIgnoringAsciiCase(label, name)) {
            return stage;
        }
    }
    return std::nullopt;
}

// The size check keeps text[1] in range; this check serves both part separators and the separator
// before a stage number.
bool startsWithDigitAfterSeparator(std::string_view text) {
    return text.size() >= 2 && (text[0] == '-' || text[0] == '.' || text[0] == '_') &&
           isDigit(text[1]);
}

// Reads the pre-release label that may follow the numeric parts; leaves `version` a
// release when what follows is anything else.
void readStage(std::string_view rest, Version& version) {
    // Example: after "1.2", "-beta.3" becomes "beta.3", the label "beta" gives Beta, and ".3"
    // gives StageNumber "3"; "rc1" gives Candidate with "1".
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '.')) {
        rest.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < rest.size() && isLetter(rest[end])) {
        ++end;
    }
    const std::optional<VersionStage> stage = stageOfLabel(rest.substr(0, end));
    // An unknown or empty label, as in "-final", leaves Stage as Release and StageNumber empty.
    if (!stage) {
        return;
    }
    rest.remove_prefix(end);
    version.Stage = *stage;
    if (startsWithDigitAfterSeparator(rest)) {
        rest.remove_prefix(1);
    }
    // A label with no number leaves "", so "rc" and "rc0" compare equal.
    version.StageNumber = takeNumber(rest);
}

// Digit strings without leading zeros: the longer is the larger, else the text order.
std::strong_ordering compareNumbers(const std::string& a, const std::string& b) {
    // Example: "10" against "9" is greater by length; "12" against "19" has equal length and is
    // decided by text order.
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

} // namespace

std::optional<Version> ParseVersion(std::string_view text) {
    text = trimSpaces(text);
    // Example: " v1.2+build5 " becomes "v1.2"; without "+", find gives npos and substr keeps the
    // whole text.
    text = trimSpaces(text.substr(0, text.find('+')));
    // A leading "v" or any other text before the number says nothing about the order.
    const auto firstDigit = std::find_if(text.begin(), text.end(), isDigit);
    if (firstDigit == text.end()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(firstDigit - text.begin()));

    Version version;
    version.Parts.push_back(takeNumber(text));
    // A "-" before digits ends the numeric parts, and readStage then finds no label, so "1.2-3"
    // reads as 1.2.
    while (startsWithDigitAfterSeparator(text) && text.front() != '-') {
        text.remove_prefix(1);
        version.Parts.push_back(takeNumber(text));
    }
    // Example: "1.0.0" first holds "1", "", "" and keeps only "1"; "0" ends with no parts at all.
    while (!version.Parts.empty() && version.Parts.back().empty()) {
        version.Parts.pop_back();
    }
    readStage(text, version);
    return version;
}

std::strong_ordering CompareVersions(const Version& a, const Version& b) {
    static const std::string kZero;
    const std::size_t count = std::max(a.Parts.size(), b.Parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A missing part reads as zero, so "1" against "1.0.1" is decided at the third part, ""
        // against "1", as less.
        const std::string& left = i < a.Parts.size() ? a.Parts[i] : kZero;
        const std::string& right = i < b.Parts.size() ? b.Parts[i] : kZero;
        if (const std::strong_ordering order = compareNumbers(left, right); order != 0) {
            return order;
        }
    }
    if (a.Stage != b.Stage) {
        // Release is the last stage, so "2.0rc1" is less than "2.0".
        return a.Stage <=> b.Stage;
    }
    if (a.Stage == VersionStage::Release) {
        return std::strong_ordering::equal;
    }
    // Example: "beta2" against "beta10" compares "2" with "10" and is less.
    return compareNumbers(a.StageNumber, b.StageNumber);
}

std::optional<std::strong_ordering> CompareVersionTexts(std::string_view a, std::string_view b) {
    const std::optional<Version> left = ParseVersion(a);
    const std::optional<Version> right = ParseVersion(b);
    if (!left || !right) {
        return std::nullopt;
    }
    return CompareVersions(*left, *right);
}

bool IsActualizable(std::string_view latest, std::string_view installed) {
    const std::optional<std::strong_ordering> order = CompareVersionTexts(latest, installed);
    // An unknown side or two equal versions give false.
    return order && *order > 0;
}

} // namespace quenvo
