/*
 * Reads which processor a Windows program file was built for. The first 64 bytes must begin with
 * "MZ", and the little-endian 32-bit value at 0x3C gives where the "PE\0\0" signature sits. The
 * two bytes right after the signature are the machine value, also read lowest byte first.
 * peMachineName turns such a value into readable text and falls back to four hex digits.
 */
#include "platform/formats/pe_header.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace quenvo::formats {

namespace {

// Puts four bytes together lowest first: bytes 80 00 00 00 at 0x3C give 0x80.
std::uint32_t littleEndian32(const std::array<unsigned char, 64>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

std::optional<std::uint16_t> readPeMachine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 64> dosHeader{};
    if (!file.read(reinterpret_cast<char*>(dosHeader.data()), dosHeader.size()) ||
        dosHeader[0] != 'M' || dosHeader[1] != 'Z') {
        return std::nullopt;
    }
    const std::uint32_t offset = littleEndian32(dosHeader, 0x3C);
    // The signature, then the file header, whose first field is the machine.
    std::array<unsigned char, 4> signature{};
    if (!file.seekg(offset) ||
        !file.read(reinterpret_cast<char*>(signature.data()), signature.size()) ||
        signature != std::array<unsigned char, 4>{'P', 'E', 0, 0}) {
        return std::nullopt;
    }
    std::array<unsigned char, 2> machine{};
    if (!file.read(reinterpret_cast<char*>(machine.data()), machine.size())) {
        // The signature matched, so this is a PE file even though it ends before the machine
        // field.
        return kPeMachineUnknown;
    }
    return static_cast<std::uint16_t>(machine[0] | machine[1] << 8);
}

std::string peMachineName(std::uint16_t machine) {
    switch (machine) {
    case kPeMachineI386:
        return "x86 de 32 bits";
    case kPeMachineAmd64:
        return "x64";
    case kPeMachineArm64:
        return "ARM64";
    case 0x01C0:
    case 0x01C4:
        return "ARM";
    default:
        break;
    }
    std::array<char, 8> text{};
    // Eight chars hold "0x", four digits and the NUL, and a 16-bit value never needs more than
    // four digits.
    std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(machine));
    return text.data();
}

} // namespace quenvo::formats
