/*
 * Reads and writes the signed index: a JSON object with a format, version, serial, expiry instant
 * and, per file name, a size and SHA-256. ParseSignedIndex returns nothing rather than throwing
 * for anything it cannot read exactly. That includes duplicate keys, negative or non-integer
 * numbers and malformed sums, and readFile checks each file entry. ParseUtcInstant and
 * FormatUtcInstant convert between the index's UTC text and seconds since 1970, and
 * SignedIndexJson writes an index back using them.
 */
#include "core/catalogue/signed_index.h"

#include "core/common/json_text.h"

#include <chrono>
#include <set>
#include <simdjson.h>

namespace quenvo {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::optional<std::int64_t> wholeNumber(element value) {
    // Only numbers simdjson stores as signed 64-bit integers count. 1.0 is a double and a value
    // above the int64 range is unsigned, so both are refused, as is any negative value.
    if (value.type() == element_type::INT64) {
        const std::int64_t number = value.get_int64().value_unsafe();
        if (number >= 0) {
            return number;
        }
    }
    return std::nullopt;
}

bool isSha256Hex(std::string_view text) {
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Letters are folded to lower case, so sums compare as one text whatever case the index used.
std::string lowerHex(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Each member once: a second one could say something else to another reader.
bool uniqueKeys(simdjson::dom::object object) {
    // The views point into the parser's document and are used only during this call.
    std::set<std::string_view> seen;
    for (const auto member : object) {
        if (!seen.insert(member.key).second) {
            return false;
        }
    }
    return true;
}

std::optional<IndexedFile> readFile(element value) {
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS || !uniqueKeys(object)) {
        return std::nullopt;
    }
    element size;
    element sum;
    std::string_view sumText;
    // Members other than "size" and "sha256" are ignored.
    if (object["size"].get(size) != simdjson::SUCCESS ||
        object["sha256"].get(sum) != simdjson::SUCCESS ||
        sum.get_string().get(sumText) != simdjson::SUCCESS || !isSha256Hex(sumText)) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> bytes = wholeNumber(size);
    if (!bytes) {
        return std::nullopt;
    }
    return IndexedFile{*bytes, lowerHex(sumText)};
}

// Callers check the text's length first, so at + count stays within it.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<std::int64_t> ParseUtcInstant(std::string_view text) {
    // 0123456789012345678 9
    // YYYY-MM-DDTHH:MM:SS Z
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Hour, minute and second are range-checked here, and second 60 is refused. Month and day are
    // left to year_month_day::ok, which refuses month 13 or a day past the month's end.
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) ||
        !digits(text, 17, 2, second) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // Example: a day count of 2 with 01:02:03 gives 2*86400 + 3600 + 120 + 3 = 176523. Years
    // before 1970 give a negative day count and so a negative result.
    return static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatUtcInstant(std::int64_t secondsSince1970) {
    const std::chrono::sys_seconds instant{std::chrono::seconds{secondsSince1970}};
    // floor rounds towards the earlier day, so negative seconds still give a time of day between
    // 00:00:00 and 23:59:59.
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{instant - day};
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int{date.year()},
                  unsigned{date.month()}, unsigned{date.day()},
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<SignedIndex> ParseSignedIndex(std::string_view text) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS || !uniqueKeys(object)) {
        return std::nullopt;
    }
    std::string_view format;
    element version;
    element serial;
    std::string_view expires;
    simdjson::dom::object files;
    // wholeNumber gives nothing for a bad version, and nothing compares unequal to the expected
    // version, so such an index is refused.
    if (object["format"].get_string().get(format) != simdjson::SUCCESS ||
        format != kSignedIndexFormat || object["version"].get(version) != simdjson::SUCCESS ||
        wholeNumber(version) != kSignedIndexFormatVersion ||
        object["serial"].get(serial) != simdjson::SUCCESS ||
        object["expires"].get_string().get(expires) != simdjson::SUCCESS ||
        object["files"].get_object().get(files) != simdjson::SUCCESS || !uniqueKeys(files)) {
        return std::nullopt;
    }
    SignedIndex index;
    const std::optional<std::int64_t> serialNumber = wholeNumber(serial);
    const std::optional<std::int64_t> expiresAt = ParseUtcInstant(expires);
    if (!serialNumber || !expiresAt) {
        return std::nullopt;
    }
    index.Serial = *serialNumber;
    index.ExpiresAt = *expiresAt;
    for (const auto member : files) {
        std::optional<IndexedFile> file = readFile(member.value);
        if (!file) {
            return std::nullopt;
        }
        // uniqueKeys has already made the names unique, so emplace never meets an existing name.
        index.Files.emplace(std::string(member.key), std::move(*file));
    }
    // Other file names may appear, but the catalogue and the SHA-256 list must both be listed.
    if (!index.Files.contains(kCatalogueFileName) || !index.Files.contains(kSha256ListFileName)) {
        return std::nullopt;
    }
    return index;
}

// The expiry goes through FormatUtcInstant, which ParseUtcInstant reads back for four-digit years.
// Files are written in the order the map iterates them.
std::string SignedIndexJson(const SignedIndex& index) {
    std::string out = "{\n  \"format\": ";
    AppendJsonString(out, kSignedIndexFormat);
    out += ",\n  \"version\": " + std::to_string(kSignedIndexFormatVersion);
    out += ",\n  \"serial\": " + std::to_string(index.Serial);
    out += ",\n  \"expires\": ";
    AppendJsonString(out, FormatUtcInstant(index.ExpiresAt));
    out += ",\n  \"files\": {";
    bool first = true;
    for (const auto& [name, file] : index.Files) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        AppendJsonString(out, name);
        out += ": {\"size\": " + std::to_string(file.Size) + ", \"sha256\": ";
        AppendJsonString(out, file.Sha256);
        out += "}";
    }
    out += "\n  }\n}\n";
    return out;
}

} // namespace quenvo
