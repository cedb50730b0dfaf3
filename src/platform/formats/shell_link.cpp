#include "platform/formats/shell_link.h"

#include <array>
#include <cstdint>

namespace quenvo::formats {

namespace {

// LinkFlags of the ShellLinkHeader.
constexpr std::uint32_t kHasLinkInfo = 0x00000002;
constexpr std::uint32_t kHasWorkingDir = 0x00000010;
constexpr std::uint32_t kHasArguments = 0x00000020;
constexpr std::uint32_t kIsUnicode = 0x00000080;
// LinkInfoFlags: a VolumeID and a LocalBasePath follow.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x00000001;
constexpr std::uint32_t kHeaderSize = 0x4C;
// A LinkInfo header with the offsets of the Unicode paths.
constexpr std::uint32_t kLinkInfoHeaderSize = 0x24;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::array<std::uint8_t, 16> kShellLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void putU16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putU32(std::string& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

void setU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Code points of a UTF-8 text, or nothing when it is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(const std::string& text) {
    std::u32string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        result.push_back(code);
        i += length;
    }
    return result;
}

std::u16string toUtf16(const std::u32string& codes) {
    std::u16string result;
    for (const char32_t code : codes) {
        if (code < 0x10000) {
            result.push_back(static_cast<char16_t>(code));
        } else {
            const char32_t rest = code - 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (rest >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (rest & 0x3FF)));
        }
    }
    return result;
}

// The path in the system code page: Latin-1 letters as they are (the Western code page
// agrees with Latin-1 there), anything else as '?'. Readers take the Unicode copy.
std::string toAnsi(const std::u32string& codes) {
    std::string result;
    for (const char32_t code : codes) {
        const bool same = code < 0x80 || (code >= 0xA0 && code <= 0xFF);
        result.push_back(same ? static_cast<char>(static_cast<unsigned char>(code)) : '?');
    }
    return result;
}

void putUtf16(std::string& out, const std::u16string& text) {
    for (const char16_t unit : text) {
        putU16(out, unit);
    }
}

std::string linkInfo(const std::u32string& target) {
    const std::u16string wide = toUtf16(target);
    std::string info(kLinkInfoHeaderSize, '\0');
    setU32(info, 4, kLinkInfoHeaderSize);
    setU32(info, 8, kVolumeIdAndLocalBasePath);
    // VolumeID: a fixed drive without serial number, with an empty label right after it.
    setU32(info, 12, static_cast<std::uint32_t>(info.size()));
    putU32(info, 0x11);
    putU32(info, kDriveFixed);
    putU32(info, 0);
    putU32(info, 0x10);
    info.push_back('\0');
    setU32(info, 16, static_cast<std::uint32_t>(info.size()));
    info += toAnsi(target);
    info.push_back('\0');
    // No network location; the whole path is the local base path, the suffix is empty.
    setU32(info, 20, 0);
    setU32(info, 24, static_cast<std::uint32_t>(info.size()));
    info.push_back('\0');
    if (info.size() % 2 != 0) {
        info.push_back('\0');
    }
    setU32(info, 28, static_cast<std::uint32_t>(info.size()));
    putUtf16(info, wide);
    putU16(info, 0);
    setU32(info, 32, static_cast<std::uint32_t>(info.size()));
    putU16(info, 0);
    setU32(info, 0, static_cast<std::uint32_t>(info.size()));
    return info;
}

} // namespace

std::optional<std::string> buildShellLink(const ShellLinkFields& fields) {
    const auto target = decodeUtf8(fields.target);
    const auto workingFolder = decodeUtf8(fields.workingFolder);
    const auto arguments = decodeUtf8(fields.arguments);
    if (!target || !workingFolder || !arguments) {
        return std::nullopt;
    }
    const std::u16string wideFolder = toUtf16(*workingFolder);
    const std::u16string wideArguments = toUtf16(*arguments);
    // A string data field counts its characters in 16 bits; the LinkInfo size is 32 bits.
    constexpr std::size_t kMaxCharacters = 0xFFFF;
    if (wideFolder.size() > kMaxCharacters || wideArguments.size() > kMaxCharacters ||
        target->size() > 0x10000000) {
        return std::nullopt;
    }

    std::uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (!wideFolder.empty()) {
        flags |= kHasWorkingDir;
    }
    if (!wideArguments.empty()) {
        flags |= kHasArguments;
    }
    std::string link;
    putU32(link, kHeaderSize);
    link.append(kShellLinkClsid.begin(), kShellLinkClsid.end());
    putU32(link, flags);
    putU32(link, 0);              // FileAttributes
    link.append(3 * 8, '\0');     // creation, access and write times
    putU32(link, 0);              // FileSize
    putU32(link, 0);              // IconIndex
    putU32(link, kShowNormal);    // ShowCommand
    putU16(link, 0);              // HotKey
    link.append(2 + 4 + 4, '\0'); // Reserved1 to Reserved3

    link += linkInfo(*target);
    for (const auto* text : {&wideFolder, &wideArguments}) {
        if (!text->empty()) {
            putU16(link, static_cast<std::uint32_t>(text->size()));
            putUtf16(link, *text);
        }
    }
    putU32(link, 0); // TerminalBlock
    return link;
}

} // namespace quenvo::formats
