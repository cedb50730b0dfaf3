// The header of a Windows program file: whether a file that begins with "MZ" is a Windows
// program at all, and which processor it was built for. Wine runs only the processors its
// installation supports (a 64-bit Wine without its 32-bit part starts no 32-bit program), so
// a start that fails is explained by the machine the program names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenvo::formats {

// A file whose header ends before it names a machine.
inline constexpr std::uint16_t kPeMachineUnknown = 0x0000;
inline constexpr std::uint16_t kPeMachineI386 = 0x014C;
inline constexpr std::uint16_t kPeMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kPeMachineArm64 = 0xAA64;

// The machine field of the file header when the DOS header's last field (e_lfanew,
// little-endian at 0x3C) points at the "PE\0\0" signature (kPeMachineUnknown when the file
// ends before the field); nothing for any other file, which Windows refuses to start.
std::optional<std::uint16_t> readPeMachine(const std::string& path);

// The processor a machine value names, as a person reads it: "x86 de 32 bits", "x64",
// "ARM64", "ARM"; any other value in hexadecimal ("0x01C2").
std::string peMachineName(std::uint16_t machine);

} // namespace quenvo::formats
