// Conversions of catalogue text to numbers, with the errors the user sees when a
// catalogue value is not what it should be.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quenvo {

// Raised when a text is not a decimal integer of the wanted range; the message names
// the text, e.g. "\"12a\" no es un número entero válido".
class InvalidIntegerError : public std::runtime_error {
  public:
    explicit InvalidIntegerError(std::string_view text);
};

// A decimal integer with an optional sign, within the signed 32-bit range.
std::int32_t StrToInt(std::string_view text);
// The same within the signed 64-bit range: byte counts, which pass 2 GiB.
std::int64_t StrToInt64(std::string_view text);

} // namespace quenvo
