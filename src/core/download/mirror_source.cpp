/*
 * Builds an installer's location inside a mirror. An http or https source becomes an address
 * ending in the percent-encoded file name; any other source becomes a path joined with the
 * source's own separator.
 */
#include "core/download/mirror_source.h"

#include <array>

namespace quenvo {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only text is lowered, so the prefix must already be lower case, as both prefixes passed
        // here are.
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (a != prefix[i]) {
            return false;
        }
    }
    return true;
}

std::string percentEncoded(std::string_view name) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes outside the unreserved set, UTF-8 bytes included, become %XX with upper-case
        // digits: "My App.exe" gives "My%20App.exe".
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace

MirrorLocation LocateInMirror(std::string_view source, std::string_view fileName) {
    if (startsWithIgnoringCase(source, "http://") || startsWithIgnoringCase(source, "https://")) {
        std::string address(source);
        if (!address.ends_with('/')) {
            address += '/';
        }
        return {false, address + percentEncoded(fileName)};
    }
    // A share path or a folder written the Windows way keeps its backslashes.
    const char separator = source.find('\\') != std::string_view::npos ? '\\' : '/';
    std::string folder(source);
    // Examples: C:\mirror gives C:\mirror\setup.exe, /srv/mirror gives /srv/mirror/setup.exe, and
    // an empty source leaves the bare file name.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += separator;
    }
    return {true, folder + std::string(fileName)};
}

} // namespace quenvo
