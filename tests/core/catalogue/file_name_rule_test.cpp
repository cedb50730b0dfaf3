// The rule for the catalogue's file names, which the store and the publisher's tool share.
#include "core/catalogue/file_name_rule.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace quenvo {
namespace {

TEST(FileNameRuleTest, OnlyBareFileNamesStayInTheDownloadFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"setup.exe", true},
        {"Mi Programa 1.2.msi", true},
        {"..setup.exe", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../setup.exe", false},
        {"..\\setup.exe", false},
        {"sub/setup.exe", false},
        {"/etc/passwd", false},
        {"c:setup.exe", false},
        {"C:\\Windows\\a.exe", false},
    };
    for (const auto& [name, bare] : cases) {
        EXPECT_EQ(IsBareFileName(name), bare) << name;
    }
}

// Names that would leave the portables folder (a part before the last dot that Windows
// reads as the folder itself or its parent), change when Windows drops a final dot or blank,
// or break out of a quoted command line or a log line.
TEST(FileNameRuleTest, FileNamesThatWindowsReadsOtherwiseAreRefusedWithAReason) {
    using namespace std::string_literals;
    const std::pair<std::string, const char*> refused[] = {
        {"...exe", "solo puntos"},
        {"..exe", "solo puntos"},
        {".exe", "solo puntos"},
        {"....", "solo puntos"},
        {". .exe", "solo puntos"},
        {"setup.exe.", "termina en punto"},
        {"setup.exe ", "termina en punto o en espacio"},
        {"setup.", "termina en punto"},
        {"set\"up.msi", "comillas"},
        {"a\" TRANSFORMS=x\".msi", "comillas"},
        {"setup\0.exe"s, "carácter de control"},
        {"setup.exe\0"s, "carácter de control"},
        {"set\x01up.exe", "carácter de control"},
        {"set\nup.exe", "carácter de control"},
        {"set\x1fup.exe", "carácter de control"},
        {"set\x7fup.exe", "carácter de control"},
        {"", "vacío"},
        {"../a.exe", "carpeta"},
    };
    for (const auto& [name, reason] : refused) {
        const std::optional<std::string> fault = FileNameFault(name);
        ASSERT_TRUE(fault.has_value()) << ShownFileName(name);
        EXPECT_NE(fault->find(reason), std::string::npos) << ShownFileName(name) << ": " << *fault;
        EXPECT_FALSE(IsBareFileName(name)) << ShownFileName(name);
    }
    // What is valid today stays valid.
    for (const char* kept : {"setup.exe", "Mi Programa 1.2.msi", "..setup.exe", "setup",
                             "Ñandú Editor 2.0.exe", " lead.exe", "a b.c d.zip", "v1..2.exe",
                             "x.tar.gz", "100% real (x64) [v2] {b} #1 $ & ' ! ~.exe"}) {
        EXPECT_EQ(FileNameFault(kept), std::nullopt) << kept;
    }
    EXPECT_EQ(ShownFileName("a\x01"
                            "b\x7f\n"),
              "a\\x01b\\x7F\\x0A");
}

} // namespace
} // namespace quenvo
