/*
 * Parses header lines as libcurl hands them over. HeaderValue matches a name in any letter case
 * and trims the value. The Content-Length and Content-Range parsers build on takeNumber and
 * takeChar, which consume from the front of a view and leave the rest for the next step. A
 * malformed value yields nothing rather than a partial result.
 */
#include "core/download/http_headers.h"

#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quenvo {

std::string_view TrimHeaderText(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !formats::equalsIgnoringAsciiCase(TrimHeaderText(line.substr(0, colon)), name)) {
        return std::nullopt;
    }
    return TrimHeaderText(line.substr(colon + 1));
}

namespace {

// A run of decimal digits at the start of `text`, consumed; nothing for a sign, a blank or a
// number that does not fit.
std::optional<std::int64_t> takeNumber(std::string_view& text) {
    // from_chars alone would accept a leading minus; requiring a digit first rules out signs and
    // blanks.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::int64_t number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    // A number past the int64 range fails here with result_out_of_range.
    if (parsed.ec != std::errc()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(parsed.ptr - text.data()));
    return number;
}

bool takeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<std::int64_t> ParseContentLength(std::string_view value) {
    std::optional<std::int64_t> length = takeNumber(value);
    // Anything after the digits rejects the value: "12 34" gives nothing.
    return value.empty() ? length : std::nullopt;
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    if (!value.starts_with("bytes ")) {
        return std::nullopt;
    }
    value.remove_prefix(6);
    ContentRange range;
    const std::optional<std::int64_t> first = takeNumber(value);
    if (!first || !takeChar(value, '-')) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> last = takeNumber(value);
    if (!last || *last < *first || !takeChar(value, '/')) {
        return std::nullopt;
    }
    range.First = *first;
    range.Last = *last;
    if (value == "*") {
        return range;
    }
    range.Length = takeNumber(value);
    // "bytes 300-399/300" is refused because its first byte lies past the file.
    if (!range.Length || !value.empty() || *range.Length <= *first) {
        return std::nullopt;
    }
    // Some servers echo the asked end without bringing it within the file.
    range.Last = std::min(range.Last, *range.Length - 1);
    return range;
}

} // namespace quenvo
