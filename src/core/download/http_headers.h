// Reading the header lines of an HTTP answer, as libcurl hands them over one by one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quenvo {

// `text` without the blanks, tabs and line ends around it.
std::string_view TrimHeaderText(std::string_view text);

// The value of a "Name: value" line when its name is `name` in any letter case.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name);

// A Content-Length value: decimal digits only, within 63 bits.
std::optional<std::int64_t> ParseContentLength(std::string_view value);

// The bytes a partial answer carries, from its Content-Range value.
struct ContentRange {
    std::int64_t First = 0;
    std::int64_t Last = 0;
    // The whole file's length; nothing when the server wrote "*".
    std::optional<std::int64_t> Length;
};

// "bytes 100-199/300" gives 100, 199 and 300; nothing for any other form ("bytes */300", a
// missing "-", another unit, a number past 63 bits, a last byte before the first, a first
// byte past the length). A last byte past the length is taken as the length's last.
std::optional<ContentRange> ParseContentRange(std::string_view value);

} // namespace quenvo
