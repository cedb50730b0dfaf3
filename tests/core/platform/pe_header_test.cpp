// The header of a Windows program file: a program's processor is read from its file header,
// and a file that only begins with "MZ" is no program.
#include "platform/formats/pe_header.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo::formats {
namespace {

// A DOS header whose last field points at `offset`, then `tail` there.
std::string Header(std::uint32_t offset, const std::string& tail) {
    std::string bytes(offset, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) {
        bytes[0x3C + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    }
    return bytes + tail;
}

TEST(PeHeaderTest, TheMachineComesFromTheFileHeaderWhereTheDosHeaderPoints) {
    const test::Sandbox sandbox;
    const std::string pe("PE\0\0", 4);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::uint16_t> machine;
    };
    const Case cases[] = {
        {"32-bit x86", Header(0x80, pe + "\x4C\x01"), kPeMachineI386},
        {"x64", Header(0x40, pe + "\x64\x86"), kPeMachineAmd64},
        {"ARM64, far on", Header(0x400, pe + "\x64\xAA"), kPeMachineArm64},
        {"no PE signature there", Header(0x80, "NE\x4C\x01"), std::nullopt},
        {"the machine cut short", Header(0x80, pe + "\x4C"), kPeMachineUnknown},
        {"the signature cut short", Header(0x80, std::string("PE\0", 3)), std::nullopt},
        {"pointing past the end", Header(0x40, ""), std::nullopt},
        {"a DOS header cut short", "MZ\x90", std::nullopt},
        {"not MZ", "#!/bin/sh\n" + std::string(80, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = sandbox.write("program.exe", c.bytes);
        EXPECT_EQ(readPeMachine(path), c.machine);
    }
    EXPECT_EQ(readPeMachine(sandbox.path("missing.exe")), std::nullopt);
}

TEST(PeHeaderTest, MachinesAreNamedAsAPersonKnowsThem) {
    EXPECT_EQ(peMachineName(kPeMachineI386), "x86 de 32 bits");
    EXPECT_EQ(peMachineName(kPeMachineAmd64), "x64");
    EXPECT_EQ(peMachineName(kPeMachineArm64), "ARM64");
    EXPECT_EQ(peMachineName(0x01C4), "ARM");
    EXPECT_EQ(peMachineName(0x0200), "0x0200");
}

} // namespace
} // namespace quenvo::formats
