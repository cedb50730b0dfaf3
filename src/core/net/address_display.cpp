#include "core/net/address_display.h"

#include <algorithm>

namespace quenvo::net {

namespace {

bool isSchemeStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where the scheme of the "://" at `separator` begins; npos when the text before it is no
// scheme.
std::size_t schemeStart(std::string_view text, std::size_t separator) {
    std::size_t start = separator;
    while (start > 0 && isSchemeChar(text[start - 1])) {
        --start;
    }
    while (start < separator && !isSchemeStart(text[start])) {
        ++start;
    }
    return start < separator ? start : std::string_view::npos;
}

// Appends the address that begins its authority at `authority` in `text` up to `end`,
// without its user information.
void appendWithoutUserInfo(std::string& out, std::string_view text, std::size_t authority,
                           std::size_t end) {
    const std::string_view rest = text.substr(authority, end - authority);
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    // The last "@": a password with a raw "@" goes whole.
    const std::size_t at = rest.substr(0, authorityEnd).rfind('@');
    out.append(at == std::string_view::npos ? rest : rest.substr(at + 1));
}

} // namespace

std::string WithoutUserInfo(std::string_view address) {
    const std::size_t separator = address.find("://");
    if (separator == std::string_view::npos || schemeStart(address, separator) != 0) {
        return std::string(address);
    }
    std::string out(address.substr(0, separator + 3));
    appendWithoutUserInfo(out, address, separator + 3, address.size());
    return out;
}

std::string WithoutUserInfoInText(std::string_view text) {
    std::string out;
    std::size_t done = 0;
    std::size_t searchFrom = 0;
    for (;;) {
        const std::size_t separator = text.find("://", searchFrom);
        if (separator == std::string_view::npos) {
            break;
        }
        const std::size_t authority = separator + 3;
        const std::size_t start = schemeStart(text, separator);
        if (start == std::string_view::npos || start < done) {
            searchFrom = authority;
            continue;
        }
        // Only what no address holds ends one: a password may hold any other sign, and
        // reading too far only hides more.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n\"<>", authority), text.size());
        out.append(text.substr(done, authority - done));
        appendWithoutUserInfo(out, text, authority, end);
        done = end;
        searchFrom = end;
    }
    out.append(text.substr(done));
    return out;
}

} // namespace quenvo::net
