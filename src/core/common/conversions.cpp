/*
 * Parses catalogue integers with std::from_chars, turning every rejection into an
 * InvalidIntegerError that quotes the text.
 */
#include "core/common/conversions.h"

#include <charconv>

namespace quenvo {

InvalidIntegerError::InvalidIntegerError(std::string_view text)
    : std::runtime_error("\"" + std::string(text) + "\" no es un número entero válido") {}

namespace {

template <typename Integer> Integer parseDecimal(std::string_view text) {
    std::string_view digits = text;
    // from_chars accepts a leading '-' but not '+', so '+' is stripped here. "+-5" is refused,
    // since from_chars would otherwise read it as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            throw InvalidIntegerError(text);
        }
    }
    Integer value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Refuses empty text, values outside the type's range and trailing characters; for "12a",
    // parsing stops at 'a'.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw InvalidIntegerError(text);
    }
    return value;
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    return parseDecimal<std::int32_t>(text);
}

std::int64_t StrToInt64(std::string_view text) {
    return parseDecimal<std::int64_t>(text);
}

} // namespace quenvo
