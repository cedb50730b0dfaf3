// The order of version texts as publishers write them, for deciding whether the catalogue
// lists a newer version than the one installed. Free of any locale and of the GUI.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

// The pre-release stages, lowest first; Release stands for a version without a label.
enum class VersionStage { Dev, Alpha, Beta, Preview, Candidate, Release };

struct Version {
    // The numeric parts as decimal digits without leading zeros ("" for 0), trailing zero
    // parts dropped: "1.0.0" and "1" hold the same parts. Digits are kept as text so that
    // build numbers and dates of any length compare without overflow.
    std::vector<std::string> Parts;
    VersionStage Stage = VersionStage::Release;
    // The number after a pre-release label, in the same form as a part.
    std::string StageNumber;
};

// Reads a version text. Spaces around it, a "v" or "V" before the first digit and build
// metadata after "+" are ignored. Numeric parts are separated by "." or "_". A pre-release
// label may follow them, directly or after "-" or ".": dev, alpha or a, beta or b, pre or
// preview, rc (any letter case), with an optional number, itself directly after the label or
// after one "-", "." or "_". Anything else after the numeric parts is ignored. Text before
// the first digit is skipped. Nothing for a text that holds no digit: an unknown version.
std::optional<Version> ParseVersion(std::string_view text);

std::strong_ordering CompareVersions(const Version& a, const Version& b);

// The same for two texts; nothing when either is unknown.
std::optional<std::strong_ordering> CompareVersionTexts(std::string_view a, std::string_view b);

// True when `latest` is strictly greater than `installed`. An unknown version on either
// side is never an update.
bool IsActualizable(std::string_view latest, std::string_view installed);

} // namespace quenvo
