/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page functions, each direction in two
 * passes: one to measure and one to fill.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace quenvo::platform::win32 {

std::wstring widen(std::string_view text) {
    // Empty input, and input longer than the int length the API takes, gives empty text instead of
    // an error.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    // A failed measuring pass also gives empty text.
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    // The explicit length means no terminating null is counted, so the result holds exactly the
    // converted characters.
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string narrow(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

} // namespace quenvo::platform::win32
