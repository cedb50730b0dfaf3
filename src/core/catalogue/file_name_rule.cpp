/*
 * Tests a catalogue installer name against a fixed series of checks and returns the first fault
 * found, in Spanish, or nothing; the order decides which message a name with several faults gets.
 */
#include "core/catalogue/file_name_rule.h"

#include <algorithm>

namespace quenvo {

namespace {

bool isControl(char c) {
    const auto code = static_cast<unsigned char>(c);
    // ASCII controls 0x00 to 0x1F and DEL; bytes from 0x80 up, as in UTF-8 text, pass.
    return code < 0x20 || code == 0x7f;
}

} // namespace

std::optional<std::string> FileNameFault(std::string_view name) {
    if (name.empty()) {
        return "está vacío";
    }
    // ':' also names a drive or an alternate data stream on Windows.
    if (name.find_first_of("/\\:") != std::string_view::npos) {
        return "contiene una carpeta o una unidad";
    }
    for (const char c : name) {
        if (isControl(c)) {
            return "contiene un carácter de control";
        }
    }
    if (name.find('"') != std::string_view::npos) {
        return "contiene comillas dobles";
    }
    // The stem is everything before the last dot, or the whole name when there is none: "..exe"
    // has stem "." and fails, ".txt" has an empty stem and fails, "a.b.exe" has stem "a.b" and
    // passes.
    const std::string_view stem = name.substr(0, std::min(name.rfind('.'), name.size()));
    if (stem.find_first_not_of(". ") == std::string_view::npos) {
        return "su nombre antes de la extensión está vacío o es solo puntos o espacios";
    }
    // Checked after the stem, so "a." passes the stem test (stem "a") and fails here.
    if (name.back() == '.' || name.back() == ' ') {
        return "termina en punto o en espacio";
    }
    return std::nullopt;
}

bool IsBareFileName(std::string_view name) {
    return !FileNameFault(name).has_value();
}

std::string ShownFileName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : name) {
        if (isControl(c)) {
            const auto code = static_cast<unsigned char>(c);
            shown += "\\x";
            // Each control byte becomes four characters; a tab, 0x09, is shown as \x09.
            shown += kHex[code >> 4];
            shown += kHex[code & 0x0f];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace quenvo
