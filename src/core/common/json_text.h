// Writing JSON by hand: the store's own small documents are written as text, and only their
// strings need care.
#pragma once

#include <string>
#include <string_view>

namespace quenvo {

// Appends `text` (UTF-8) as a JSON string, quotes included: the quote, the backslash and the
// control characters escaped, every other byte as it is.
void AppendJsonString(std::string& out, std::string_view text);

// `text` as a JSON string.
std::string JsonString(std::string_view text);

} // namespace quenvo
