/*
 * Checks reading installed programs from Wine registry files. Each test writes system.reg (local
 * machine) and user.reg (current user) into a sandbox prefix that WINEPREFIX points at, then reads
 * them through the platform registry reader. BuildInventory collects uninstall entries with a
 * display name from both roots and both views and sorts them by name. ScanUninstallKey appends one
 * root and one view in registry order. ScanAllUninstallEntries keeps the values removal needs. A
 * DisplayName or InstallDate of the wrong type makes BuildInventory throw, keeping the rows read
 * so far.
 */
#include "core/inventory/uninstall_scan.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

constexpr const char* kHeader = "WINE REGISTRY Version 2\n\n#arch=win64\n\n";
// Each "\\\\" in the source is two backslashes in the file, which is how the file writes one
// backslash of a key path. The Wow6432Node key is read as view 0 and the other as view 1, as the
// scan test shows.
constexpr const char* kKey32 =
    "Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";
constexpr const char* kKey64 =
    "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";

// One uninstall entry: its section and value lines.
std::string entry(const std::string& key, const std::string& name, const std::string& values) {
    // A section line with a timestamp, a #time line, then the value lines.
    return "[" + key + name + "] 1700000000\n#time=1d9\n" + values + "\n";
}

// Rows as "name|publisher|version|date|path".
std::vector<std::string> lines(const std::vector<TInstalledProgram>& rows) {
    std::vector<std::string> out;
    for (const TInstalledProgram& row : rows) {
        out.push_back(row.Name + "|" + row.Publisher + "|" + row.Version + "|" + row.InstallDate +
                      "|" + row.Path);
    }
    return out;
}

class UninstallScanTest : public test::SandboxTest {
  protected:
    void machine(const std::string& body) { sandbox.write("prefix/system.reg", kHeader + body); }
    void user(const std::string& body) { sandbox.write("prefix/user.reg", kHeader + body); }
    std::vector<TInstalledProgram> build() {
        // Starts with a stale row that never appears in any result, so BuildInventory replaces
        // whatever rows held.
        std::vector<TInstalledProgram> rows = {{"stale", "", "", "", ""}};
        const auto registry = platform::createRegistryReader();
        // ASCII names sort with case folded, and the name starting with a non-ASCII byte comes
        // last.
        BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
        return rows;
    }
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(UninstallScanTest, InstallDateRewriting) {
    // Day comes from bytes 6–7, month from 4–5 and year from 0–3, each cut to what the text has
    // and never checked. "2024-03-15" gives "3-", "-0" and "2024", so "3-/-0/2024". Bytes past the
    // eighth are ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"20240315", "15/03/2024"},
        {"2024", "//2024"},
        {"2024-03-15", "3-/-0/2024"},
        {"", ""},
        {"202403", "/03/2024"},
        {"2024031", "1/03/2024"},
        {"20", "//20"},
        {"202403151200", "15/03/2024"},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(RewriteInstallDate(stored), shown) << stored;
    }
}

TEST_F(UninstallScanTest, BothRootsBothViewsSortedByNameWithDuplicates) {
    // NoName and EmptyName give no row. The two "Same" keys, one per view, give two rows.
    // Lower-case value names still match, the \x escape comes back as UTF-8, and "2023-1-5"
    // rewrites to "-5/-1/2023".
    machine(
        entry(kKey64, "{B}",
              "\"DisplayName\"=\"beta Tool\"\n\"Publisher\"=\"Beta Ltd\"\n"
              "\"DisplayVersion\"=\"2.0\"\n\"InstallDate\"=\"20240315\"\n"
              "\"InstallLocation\"=\"C:\\\\Program Files\\\\Beta\"") +
        entry(kKey64, "Only", "\"DisplayName\"=\"Zed\"") +
        entry(kKey64, "NoName", "\"Publisher\"=\"Nobody\"") +
        entry(kKey64, "EmptyName", "\"DisplayName\"=\"\"\n\"Publisher\"=\"Nobody\"") +
        entry(kKey32, "Same", "\"DisplayName\"=\"Same App\"\n\"DisplayVersion\"=\"32\"") +
        entry(kKey64, "Same", "\"DisplayName\"=\"Same App\"\n\"DisplayVersion\"=\"64\"") +
        entry(kKey32, "Hyphen", "\"displayname\"=\"\\x00c1rbol\"\n\"installdate\"=\"2023-1-5\""));
    // A str(2) value reads as text, with %x% left unexpanded.
    user(entry(kKey32, "U32", "\"DisplayName\"=str(2):\"alpha %x%\"") +
         entry(kKey64, "U64", "\"DisplayName\"=\"Mid\"\n\"InstallDate\"=\"2021\""));

    EXPECT_EQ(lines(build()), (std::vector<std::string>{
                                  "alpha %x%||||",
                                  "beta Tool|Beta Ltd|2.0|15/03/2024|C:\\Program Files\\Beta",
                                  "Mid|||//2021|",
                                  "Same App||32||",
                                  "Same App||64||",
                                  "Zed||||",
                                  "\xC3\x81rbol|||-5/-1/2023|",
                              }));
}

// View 1 reads only the kKey64 entries, in file order (Zulu before Alpha, no sort). View 0 then
// appends Mike. The machine root has no file here and adds nothing.
TEST_F(UninstallScanTest, ScanKeepsRegistryOrderAndTakesOneKeyPerView) {
    user(entry(kKey64, "z", "\"DisplayName\"=\"Zulu\"") +
         entry(kKey64, "a", "\"DisplayName\"=\"Alpha\"") +
         entry(kKey32, "m", "\"DisplayName\"=\"Mike\""));
    const auto registry = platform::createRegistryReader();
    std::vector<TInstalledProgram> rows;
    ScanUninstallKey(rows, *registry, platform::RegistryRoot::CurrentUser, 1);
    EXPECT_EQ(lines(rows), (std::vector<std::string>{"Zulu||||", "Alpha||||"}));
    ScanUninstallKey(rows, *registry, platform::RegistryRoot::CurrentUser, 0);
    EXPECT_EQ(rows.back().Name, "Mike");
    ScanUninstallKey(rows, *registry, platform::RegistryRoot::LocalMachine, 1);
    EXPECT_EQ(rows.size(), 3u);
}

// The user root is read before the machine root, and the 32-bit key's first entry before the bad
// one, so exactly those two rows remain. "After" and the 64-bit key are never reached.
TEST_F(UninstallScanTest, ANonTextValueEndsTheBuildKeepingEarlierRows) {
    user(entry(kKey64, "u", "\"DisplayName\"=\"User App\""));
    machine(entry(kKey32, "first", "\"DisplayName\"=\"Zeta First\"") +
            entry(kKey32, "bad", "\"DisplayName\"=dword:00000001") +
            entry(kKey32, "after", "\"DisplayName\"=\"After\"") +
            entry(kKey64, "later", "\"DisplayName\"=\"Later\""));
    std::vector<TInstalledProgram> rows;
    const auto registry = platform::createRegistryReader();
    try {
        BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
        FAIL() << "no error";
    } catch (const platform::InvalidRegistryDataType& error) {
        EXPECT_STREQ(error.what(), "El valor del registro \"DisplayName\" no es de tipo texto");
    }
    // Not sorted: the build stopped before the sort.
    EXPECT_EQ(lines(rows), (std::vector<std::string>{"User App||||", "Zeta First||||"}));
}

// An InstallDate holding hex data throws the same error.
TEST_F(UninstallScanTest, OtherValuesOfTheWrongTypeRaiseToo) {
    machine(entry(kKey64, "x", "\"DisplayName\"=\"X\"\n\"InstallDate\"=hex:01,02"));
    EXPECT_THROW(build(), platform::InvalidRegistryDataType);
}

// No files, a system.reg that is not a registry, and a user.reg that is a directory all give an
// empty inventory, with no throw.
TEST_F(UninstallScanTest, NoRegistryFilesGiveAnEmptyInventory) {
    EXPECT_TRUE(build().empty());
    sandbox.write("prefix/system.reg", "not a registry");
    std::filesystem::create_directories(sandbox.path("prefix/user.reg"));
    EXPECT_TRUE(build().empty());
}

// Here a hint of the wrong type does not throw, and NoName gets no entry. Order is current user,
// then local machine view 0, then view 1.
TEST_F(UninstallScanTest, EntriesKeepWhatRemovalNeeds) {
    user(entry(kKey64, "Tool",
               "\"DisplayName\"=\"Tool\"\n"
               "\"UninstallString\"=\"\\\"C:\\\\Tool\\\\uninst.exe\\\"\"\n"
               "\"QuietUninstallString\"=\"\\\"C:\\\\Tool\\\\uninst.exe\\\" /S\"\n"
               "\"DisplayIcon\"=str(2):\"C:\\\\Tool\\\\tool.exe,0\"\n"
               "\"InstallLocation\"=\"C:\\\\Tool\"\n"
               // A hint of the wrong type reads as missing.
               "\"Publisher\"=dword:00000001\n"));
    machine(entry(kKey32, "{12345678-ABCD-1234-ABCD-1234567890AB}",
                  "\"DisplayName\"=\"Package\"\n\"WindowsInstaller\"=dword:00000001\n"
                  "\"UninstallString\"=str(2):\"MsiExec.exe /X{12345678-ABCD-1234-ABCD-"
                  "1234567890AB}\"\n") +
            entry(kKey64, "NoName", "\"UninstallString\"=\"x.exe\"\n") +
            entry(kKey64, "TextFlag",
                  "\"DisplayName\"=\"TextFlag\"\n"
                  "\"WindowsInstaller\"=\"1\"\n"));
    const auto registry = platform::createRegistryReader();
    const std::vector<UninstallEntry> entries = ScanAllUninstallEntries(*registry);
    ASSERT_EQ(entries.size(), 3U);

    EXPECT_EQ(entries[0].program.Name, "Tool");
    EXPECT_EQ(entries[0].program.Publisher, "");
    EXPECT_EQ(entries[0].root, platform::RegistryRoot::CurrentUser);
    EXPECT_EQ(entries[0].view, 1);
    EXPECT_EQ(entries[0].keyName, "Tool");
    EXPECT_FALSE(entries[0].windowsInstaller);
    EXPECT_EQ(entries[0].uninstallString, "\"C:\\Tool\\uninst.exe\"");
    EXPECT_EQ(entries[0].quietUninstallString, "\"C:\\Tool\\uninst.exe\" /S");
    EXPECT_EQ(entries[0].displayIcon, "C:\\Tool\\tool.exe,0");
    EXPECT_EQ(entries[0].installLocation, "C:\\Tool");

    EXPECT_EQ(entries[1].program.Name, "Package");
    EXPECT_EQ(entries[1].root, platform::RegistryRoot::LocalMachine);
    EXPECT_EQ(entries[1].view, 0);
    // keyName is the subkey name itself, braces included.
    EXPECT_EQ(entries[1].keyName, "{12345678-ABCD-1234-ABCD-1234567890AB}");
    EXPECT_TRUE(entries[1].windowsInstaller);
    EXPECT_EQ(entries[1].uninstallString, "MsiExec.exe /X{12345678-ABCD-1234-ABCD-1234567890AB}");

    // WindowsInstaller is a REG_DWORD; text that says 1 is not the flag.
    EXPECT_EQ(entries[2].program.Name, "TextFlag");
    EXPECT_FALSE(entries[2].windowsInstaller);
}

} // namespace
} // namespace quenvo
