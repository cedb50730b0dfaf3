// UTF-8 to UTF-16 and back: the store keeps UTF-8 text, Windows' wide functions take
// UTF-16. Invalid input is replaced, never thrown on.
#pragma once

#include <string>
#include <string_view>

namespace quenvo::platform::win32 {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

} // namespace quenvo::platform::win32
