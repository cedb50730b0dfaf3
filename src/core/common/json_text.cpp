/*
 * Writes text as a quoted JSON string, escaping the quote, the backslash and control bytes;
 * JsonString is AppendJsonString into a fresh string.
 */
#include "core/common/json_text.h"

#include <array>

namespace quenvo {

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(kHex[byte >> 4U]);
                out.push_back(kHex[byte & 0x0FU]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

std::string JsonString(std::string_view text) {
    std::string out;
    // Two more for the quotes; escapes may still make it grow.
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

} // namespace quenvo
