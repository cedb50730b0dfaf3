#include "core/download/http_headers.h"

#include "platform/formats/ascii_text.h"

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

std::optional<std::int64_t> ContentRangeStart(std::string_view value) {
    if (!value.starts_with("bytes ")) {
        return std::nullopt;
    }
    value.remove_prefix(6);
    if (value.empty() || value.front() < '0' || value.front() > '9') {
        return std::nullopt;
    }
    std::int64_t start = 0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), start);
    const bool valid = parsed.ec == std::errc() && parsed.ptr != value.data() &&
                       parsed.ptr != value.data() + value.size() && *parsed.ptr == '-';
    if (!valid) {
        return std::nullopt;
    }
    return start;
}

} // namespace quenvo
