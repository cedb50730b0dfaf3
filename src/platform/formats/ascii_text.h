// Letter case of ASCII text, as Windows compares names it keeps (registry value names,
// environment variable names): only a to z and A to Z, whatever the bytes around them.
#pragma once

#include <string>
#include <string_view>

namespace quenvo::formats {

// ASCII-only upper-casing: a to z become A to Z, every other byte stays.
std::string upperCaseAscii(std::string_view text);

// Equal when only the letter case of ASCII letters differs.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace quenvo::formats
