/*
 * Checks how WineRegistry reads the text of a Wine .reg file: parse takes the whole text and load
 * reads it from a file. findKey yields a KeyId or kNoKey, which findValue and subKeyNames then
 * take. Every registry keeps a root key, so keyCount is 1 when nothing usable was read. Key paths
 * and value names match without regard to case. Value data becomes a type code, UTF-8 Text for the
 * text types and a Dword number. Malformed data keeps the value with kTypeNone, while a malformed
 * name makes no value.
 */
#include "platform/formats/wine_registry.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::formats {
namespace {

// Prepends the version 2 header and the comment and #arch lines that Wine writes, so each test
// body is read as a real registry.
std::string reg(const std::string& body) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" + body;
}

// The value "v" of key "K" in a file holding just that line.
struct ValueCase {
    const char* Line;
    // Expected type code; 11 and 0xFFFFFFFF appear as plain numbers where no named constant is
    // used.
    std::uint32_t Type;
    const char* Text;
};

// Text is filled only for kTypeText and kTypeExpandText; multi-text, dword and binary values keep
// an empty Text. Escapes and hex(1)/hex(2) bytes are decoded to UTF-8, a \0 escape ends the
// string, and anything after the closing quote is ignored.
TEST(WineRegistryTest, ValueDataForms) {
    const std::vector<ValueCase> cases = {
        {R"("v"="plain")", WineRegistry::kTypeText, "plain"},
        {R"("v"=str:"plain")", WineRegistry::kTypeText, "plain"},
        {R"("v"="")", WineRegistry::kTypeText, ""},
        {R"("v"="C:\\Program Files\\App")", WineRegistry::kTypeText, "C:\\Program Files\\App"},
        {R"("v"="say \"hi\"")", WineRegistry::kTypeText, "say \"hi\""},
        {R"("v"="\x00d1and\xfa")", WineRegistry::kTypeText, "Ñandú"},
        {R"("v"="\x41\x4a")", WineRegistry::kTypeText, "AJ"},
        {R"("v"="\x20ac1")", WineRegistry::kTypeText, "€1"},
        {R"("v"="\xd83d\xde00")", WineRegistry::kTypeText, "\xF0\x9F\x98\x80"},
        {R"("v"="\xd83d!")", WineRegistry::kTypeText, "\xEF\xBF\xBD!"},
        {R"("v"="\xzz")", WineRegistry::kTypeText, "xzz"},
        {R"("v"="a\tb\nc\101\q")", WineRegistry::kTypeText,
         "a\tb\nc"
         "Aq"},
        {R"("v"="cut\0here")", WineRegistry::kTypeText, "cut"},
        {"\"v\"=\"Ma\xC3\xB1"
         "ana\"",
         WineRegistry::kTypeText, "Mañana"},
        {R"("v"="text" trailing)", WineRegistry::kTypeText, "text"},
        {R"("v" = "spaced")", WineRegistry::kTypeText, "spaced"},
        {R"("v"=str(2):"%ProgramFiles%\\X")", WineRegistry::kTypeExpandText, "%ProgramFiles%\\X"},
        {R"("v"=str(7):"a")", WineRegistry::kTypeMultiText, ""},
        {R"("v"=dword:0000002a)", WineRegistry::kTypeDword, ""},
        {R"("v"=hex:01,02,ff)", WineRegistry::kTypeBinary, ""},
        {R"("v"=hex(1):41,00,42,00)", WineRegistry::kTypeText, "AB"},
        {R"("v"=hex(2):25,00,41,00,25,00,00,00)", WineRegistry::kTypeExpandText, "%A%"},
        {R"("v"=hex(1):)", WineRegistry::kTypeText, ""},
        {R"("v"=hex(7):41,00,00,00,00,00)", WineRegistry::kTypeMultiText, ""},
        {R"("v"=hex(b):01,00,00,00,00,00,00,00)", 11, ""},
        {R"("v"=hex():00)", WineRegistry::kTypeNone, ""},
        // Malformed data: the value exists without a type, as Wine loads it.
        {R"("v"="unterminated)", WineRegistry::kTypeNone, ""},
        {R"("v"="ends with \)", WineRegistry::kTypeNone, ""},
        {R"("v"=qword:00)", WineRegistry::kTypeNone, ""},
        {R"("v"=hex:1g)", WineRegistry::kTypeNone, ""},
        {R"("v"=hex:100)", WineRegistry::kTypeNone, ""},
        {R"("v"=hex(ffffffffffff):00)", 0xFFFFFFFFu, ""},
        {R"("v"=hex(1:00)", WineRegistry::kTypeNone, ""},
    };
    // Each case is parsed as the only value of key K, and the value must exist even when its data
    // is malformed.
    for (const ValueCase& c : cases) {
        const WineRegistry registry =
            WineRegistry::parse(reg(std::string("[K]\n") + c.Line + "\n"));
        const WineRegistry::Value* value = registry.findValue(registry.findKey("K"), "v");
        ASSERT_NE(value, nullptr) << c.Line;
        EXPECT_EQ(value->Type, c.Type) << c.Line;
        EXPECT_EQ(value->Text, c.Text) << c.Line;
    }
}

// dword: takes one to eight hex digits, so 7 gives 7 and nine digits give no number. hex(4) needs
// exactly four bytes, read little-endian, so 01,02,00,80 gives 0x80000201.
TEST(WineRegistryTest, DwordValuesKeepTheirNumber) {
    struct DwordCase {
        const char* Line;
        std::uint32_t Type;
        std::uint32_t Number;
    };
    const DwordCase cases[] = {
        {R"("v"=dword:00000001)", WineRegistry::kTypeDword, 1},
        {R"("v"=dword:0000002a)", WineRegistry::kTypeDword, 42},
        {R"("v"=dword:FFFFFFFF)", WineRegistry::kTypeDword, 0xFFFFFFFFu},
        {R"("v"=dword:7)", WineRegistry::kTypeDword, 7},
        // Bytes of a REG_DWORD are little-endian.
        {R"("v"=hex(4):01,02,00,80)", WineRegistry::kTypeDword, 0x80000201u},
        // Too many digits, none at all, or the wrong number of bytes: no number.
        {R"("v"=dword:000000001)", WineRegistry::kTypeNone, 0},
        {R"("v"=dword:)", WineRegistry::kTypeNone, 0},
        {R"("v"=hex(4):01,02)", WineRegistry::kTypeNone, 0},
        {R"("v"="1")", WineRegistry::kTypeText, 0},
    };
    for (const DwordCase& c : cases) {
        const WineRegistry registry =
            WineRegistry::parse(reg(std::string("[K]\n") + c.Line + "\n"));
        const WineRegistry::Value* value = registry.findValue(registry.findKey("K"), "v");
        ASSERT_NE(value, nullptr) << c.Line;
        EXPECT_EQ(value->Type, c.Type) << c.Line;
        EXPECT_EQ(value->Dword, c.Number) << c.Line;
        // isDword holds exactly for the dword type. Dword stays 0 whenever there is no number, the
        // text "1" included.
        EXPECT_EQ(value->isDword(), c.Type == WineRegistry::kTypeDword) << c.Line;
    }
}

// A name must be quoted, closed and followed by '='. An unclosed name, a missing '=', @ followed
// by more text, an unquoted name and a name standing alone each make no value.
TEST(WineRegistryTest, LinesThatMakeNoValue) {
    for (const char* line : {R"("v)", R"("v" "x")", R"(@x="y")", R"(v="x")", R"("v")"}) {
        const WineRegistry registry = WineRegistry::parse(reg(std::string("[K]\n") + line + "\n"));
        EXPECT_EQ(registry.findValue(registry.findKey("K"), "v"), nullptr) << line;
    }
}

// A backslash at the end of a hex line carries the data on to the next line, whose leading spaces
// are skipped, and CRLF endings are accepted. The three pieces join into one value, and the line
// after the last piece parses as a value of its own.
TEST(WineRegistryTest, HexDataContinuesOnTheNextLines) {
    const WineRegistry registry = WineRegistry::parse(reg("[K]\r\n"
                                                          "\"v\"=hex(2):48,00,\\\r\n"
                                                          "  69,00,\\\n"
                                                          "  21,00,00,00\n"
                                                          "\"after\"=\"ok\"\n"));
    const WineRegistry::KeyId key = registry.findKey("K");
    ASSERT_NE(registry.findValue(key, "v"), nullptr);
    EXPECT_EQ(registry.findValue(key, "v")->Text, "Hi!");
    ASSERT_NE(registry.findValue(key, "after"), nullptr);
    EXPECT_EQ(registry.findValue(key, "after")->Text, "ok");
}

// Doubled backslashes separate key levels in section headers. Text after the closing bracket and
// #time lines are skipped, @ names the default value, [] is the root, and escapes for ] and for \x
// code units are decoded inside names.
TEST(WineRegistryTest, KeysAndNames) {
    const WineRegistry registry =
        WineRegistry::parse(reg("[Software\\\\Wow6432Node\\\\Vendor\\\\Zeta] 1700000000\n"
                                "#time=1d9a0b0c0d0e0f0\n"
                                "@=\"default\"\n"
                                "\"Name\"=\"first\"\n"
                                "[Software\\\\Vendor\\\\Beta]\n"
                                "[software\\\\VENDOR\\\\alpha]\n"
                                "\"x\"=\"1\"\n"
                                "[Software\\\\Wow6432Node\\\\Vendor\\\\ZETA]\n"
                                "\"NAME\"=\"second\"\n"
                                "[Key\\\\With\\]Bracket\\\\\\x00e9t\\x00e9]\n"
                                "[]\n"
                                "\"rootValue\"=\"r\"\n"));
    const WineRegistry::KeyId zeta = registry.findKey("SOFTWARE\\WOW6432NODE\\vendor\\zeta");
    ASSERT_NE(zeta, WineRegistry::kNoKey);
    // Lookups accept single or doubled separators and a final one, in any case.
    EXPECT_EQ(registry.findKey("Software\\\\Wow6432Node\\Vendor\\Zeta\\"), zeta);
    EXPECT_EQ(registry.findValue(zeta, "")->Text, "default");
    // The ZETA section reopens the key Zeta, so 'name' finds second, the value from the later
    // section.
    EXPECT_EQ(registry.findValue(zeta, "name")->Text, "second");
    // The 32-bit branch is a path of its own: nothing is mirrored between the two.
    EXPECT_EQ(registry.findKey("Software\\Vendor\\Zeta"), WineRegistry::kNoKey);
    // Sub-key names come in order of first appearance, not sorted, and keep the spelling they were
    // first written with: software\\VENDOR\\alpha adds alpha under the Vendor already known.
    EXPECT_EQ(registry.subKeyNames(registry.findKey("software\\vendor")),
              (std::vector<std::string>{"Beta", "alpha"}));
    EXPECT_EQ(registry.subKeyNames(registry.findKey("Software")),
              (std::vector<std::string>{"Wow6432Node", "Vendor"}));
    EXPECT_EQ(registry.subKeyNames(registry.findKey("Key\\With]Bracket")),
              (std::vector<std::string>{"été"}));
    EXPECT_EQ(registry.findValue(WineRegistry::kRootKey, "rootValue")->Text, "r");
    EXPECT_EQ(registry.findValue(zeta, "missing"), nullptr);
    EXPECT_EQ(registry.findKey("Software\\Missing"), WineRegistry::kNoKey);
    EXPECT_TRUE(registry.subKeyNames(WineRegistry::kNoKey).empty());
}

// An unclosed section header creates no key and leaves the values after it with no key, so the
// second v neither makes B nor changes A's v.
TEST(WineRegistryTest, ValuesAfterABrokenSectionBelongToNoKey) {
    const WineRegistry registry =
        WineRegistry::parse(reg("[A]\n\"v\"=\"a\"\n[B\\\\unterminated\n\"v\"=\"b\"\n"));
    EXPECT_EQ(registry.findValue(registry.findKey("A"), "v")->Text, "a");
    EXPECT_EQ(registry.findKey("B"), WineRegistry::kNoKey);
}

// Empty text, a version 1 header, a blank line before the header, no header at all, a header
// without its newline and a value with no header each leave only the root key.
TEST(WineRegistryTest, TextsThatAreNoRegistryGiveNothing) {
    for (const std::string text :
         {std::string(), std::string("WINE REGISTRY Version 1\n[K]\n\"v\"=\"x\"\n"),
          std::string("\n[K]\n\"v\"=\"x\"\n"), std::string("[K]\n\"v\"=\"x\"\n"),
          std::string("WINE REGISTRY Version 2"), std::string("\"v\"=\"x\"\n")}) {
        const WineRegistry registry = WineRegistry::parse(text);
        EXPECT_EQ(registry.keyCount(), 1u) << text;
    }
}

// Covers megabyte-long values, names and hex runs, data cut off inside a quote, an escape or a
// continuation, long runs of backslashes and brackets, an embedded NUL and 100000 nested levels.
// Each must return a registry that still has its root key.
TEST(WineRegistryTest, HostileInputsEndCleanly) {
    const std::string megabyte(1 << 20, 'a');
    // The string built with length 22 keeps its embedded NUL, where building it from a bare char
    // pointer would stop at that NUL.
    const std::vector<std::string> inputs = {
        reg("[K]\n\"v\"=\"" + megabyte + "\"\n"),
        reg("[K]\n\"v\"=\"" + megabyte),
        reg("[" + megabyte + "\n"),
        reg("[K]\n\"v\"=hex:" + std::string(1 << 20, '0') + "\n"),
        reg("[K]\n\"v\"=hex(1):41,00,\\"),
        reg("[K]\n\"v\"=\"\\x"),
        reg("[K]\n\"v\"=\"\\"),
        reg("[K]\n\"" + std::string(1 << 16, '\\')),
        reg(std::string("[K]\n\"v\"=\"a\0b\"\n\"w\"=\"c\"\n", 22)),
        reg(std::string(1 << 16, '[')),
        reg("[" +
            [] {
                // Each step appends k and a doubled backslash, which the parser reads as one more
                // key level.
                std::string deep;
                for (int i = 0; i < 100000; ++i) {
                    deep += "k\\\\";
                }
                return deep;
            }() +
            "]\n\"v\"=\"deep\"\n"),
    };
    for (const std::string& input : inputs) {
        const WineRegistry registry = WineRegistry::parse(input);
        EXPECT_GE(registry.keyCount(), 1u);
    }
    // The megabyte value is kept whole: its Text length equals the input's.
    const WineRegistry big = WineRegistry::parse(inputs[0]);
    EXPECT_EQ(big.findValue(big.findKey("K"), "v")->Text.size(), megabyte.size());
}

TEST(WineRegistryTest, HundredsOfThousandsOfKeys) {
    std::string body;
    for (int i = 0; i < 200000; ++i) {
        body += "[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(i) +
                "}] 1700000000\n#time=1d9\n@=\"x\"\n";
    }
    const WineRegistry registry = WineRegistry::parse(reg(body));
    // The 200000 CLSID children plus 4 more: the root, Software, Classes and CLSID.
    EXPECT_EQ(registry.keyCount(), 200000u + 4u);
    EXPECT_EQ(registry.subKeyNames(registry.findKey("software\\classes\\clsid")).size(), 200000u);
    const WineRegistry::Value* last =
        registry.findValue(registry.findKey("Software\\Classes\\CLSID\\{199999}"), "");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Text, "x");
}

TEST(WineRegistryTest, FilesThatCannotBeReadGiveAnEmptyRegistry) {
    test::Sandbox sandbox;
    EXPECT_EQ(WineRegistry::load(sandbox.path("missing.reg")).keyCount(), 1u);
    EXPECT_EQ(WineRegistry::load(sandbox.path()).keyCount(), 1u);
    const WineRegistry registry =
        WineRegistry::load(sandbox.write("system.reg", reg("[A\\\\B]\n\"v\"=\"x\"\n")));
    EXPECT_EQ(registry.findValue(registry.findKey("a\\b"), "V")->Text, "x");
}

} // namespace
} // namespace quenvo::formats
