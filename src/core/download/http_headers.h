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

// The first byte of a Content-Range value ("bytes 100-199/300" gives 100); nothing for any
// other form ("bytes */300", a missing "-", another unit).
std::optional<std::int64_t> ContentRangeStart(std::string_view value);

} // namespace quenvo
