/*
 * Checks the decision side of uninstalling, where nothing is started: splitting an uninstall
 * command line into program and parameters, recognising Windows Installer product codes, and the
 * way DecideUninstall picks for an entry. DecideUninstall gets UninstallEntry values shaped like
 * the registry scan's, a FamilyProbe lambda in place of reading the uninstaller's file, and
 * optional catalogue switches. The cases fix a priority order: Windows Installer, then the quiet
 * string, then an installer family known from the file or else from the switches, and otherwise a
 * person. The last test writes real files into a sandbox to check which byte marks
 * InstallerFamilyOfFile recognises.
 */
#include "core/uninstall/uninstall_decision.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::uninstall {
namespace {

// A braced product code with mixed-case hex digits; the tests expect it back unchanged, so its
// case is kept.
constexpr const char* kCode = "{12345678-ABCD-1234-abcd-1234567890AB}";

TEST(UninstallCommandTest, SplitsProgramFromParameters) {
    struct SplitCase {
        const char* Line;
        const char* Program;
        const char* Parameters;
    };
    // What the cases expect: leading blanks are dropped, inner quotes stay in the parameters, and
    // an unclosed quote still yields the path without it. An unquoted path with blanks splits
    // after its .exe in any case (".EXE" too). A line with no .exe, such as rundll32's, splits at
    // the first blank. Empty or blank lines give two empty strings.
    const SplitCase cases[] = {
        {R"("C:\Program Files\App\uninst.exe")", R"(C:\Program Files\App\uninst.exe)", ""},
        {R"("C:\Program Files\App\uninst.exe" /S)", R"(C:\Program Files\App\uninst.exe)", "/S"},
        {R"(  "C:\A B\u.exe"   /x "a b")", R"(C:\A B\u.exe)", R"(/x "a b")"},
        {R"("C:\A\u.exe)", R"(C:\A\u.exe)", ""},
        {R"(C:\App\unins000.exe /SILENT)", R"(C:\App\unins000.exe)", "/SILENT"},
        // Unquoted paths with blanks, as many entries write them.
        {R"(C:\Program Files\App\uninst.exe)", R"(C:\Program Files\App\uninst.exe)", ""},
        {R"(C:\Program Files\App\uninst.EXE /S /D=x)", R"(C:\Program Files\App\uninst.EXE)",
         "/S /D=x"},
        {"MsiExec.exe /X{A}", "MsiExec.exe", "/X{A}"},
        {R"(rundll32 C:\x.dll,Remove)", "rundll32", R"(C:\x.dll,Remove)"},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const SplitCase& c : cases) {
        // Each expectation streams the tested line, so a failure names its case.
        const CommandParts parts = SplitCommand(c.Line);
        EXPECT_EQ(parts.program, c.Program) << c.Line;
        EXPECT_EQ(parts.parameters, c.Parameters) << c.Line;
    }
}

TEST(UninstallCommandTest, ProductCodesOfWindowsInstallerCommands) {
    const std::string code = kCode;
    // A code is found after /X or /I in either case, joined or after a blank, with switches
    // following, and from a full msiexec path. A too-short brace group, a missing code, or a
    // program other than msiexec yields none, which value_or turns into "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MsiExec.exe /X" + code, code},
        {"MsiExec.exe /I" + code, code},
        {"msiexec /x " + code + " /qn", code},
        {R"(C:\Windows\System32\MSIEXEC.EXE /i)" + code, code},
        {"MsiExec.exe /X{1234}", ""},
        {"MsiExec.exe /qn", ""},
        {R"("C:\App\uninst.exe" /X)" + code, ""},
        {"", ""},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(WindowsInstallerProductCode(line).value_or(""), expected) << line;
    }
    EXPECT_EQ(ProductCode(code).value_or(""), code);
    // ProductCode wants the exact form: braces required, hex digits only (the G fails), and
    // nothing after the closing brace. Empty text and "{}" are refused.
    for (const char* text :
         {"", "{}", "12345678-ABCD-1234-ABCD-1234567890AB",
          "{12345678-ABCD-1234-ABCD-1234567890AG}", "{12345678-ABCD-1234-ABCD-1234567890AB}x"}) {
        EXPECT_FALSE(ProductCode(text)) << text;
    }
}

// A bare program name gets the system folder in front and keeps its spelling. A path that already
// names a folder is kept as is, and empty stays empty.
TEST(UninstallCommandTest, BareProgramsAreInTheSystemFolder) {
    EXPECT_EQ(ProgramInSystemFolder("MsiExec.exe"), "C:\\Windows\\System32\\MsiExec.exe");
    EXPECT_EQ(ProgramInSystemFolder("C:\\A\\u.exe"), "C:\\A\\u.exe");
    EXPECT_EQ(ProgramInSystemFolder(""), "");
}

// An entry as the registry scan gives it.
UninstallEntry Entry(std::string key, bool windowsInstaller, std::string uninstall,
                     std::string quiet) {
    // Only the fields DecideUninstall reads are set. The key may be a product code, which is how
    // the Windows Installer cases pass theirs.
    UninstallEntry entry;
    entry.program.Name = "App";
    entry.keyName = std::move(key);
    entry.windowsInstaller = windowsInstaller;
    entry.uninstallString = std::move(uninstall);
    entry.quietUninstallString = std::move(quiet);
    return entry;
}

TEST(UninstallDecisionTest, TheOrderOfTheWays) {
    const std::string code = kCode;
    const std::string nsisProgram = R"(C:\Program Files\Nsis App\uninst.exe)";
    const std::string innoProgram = R"(C:\Inno App\unins000.exe)";
    const std::string plainProgram = R"(C:\Plain\remove.exe)";
    // The probe knows two files; any other is of no known family.
    const FamilyProbe probe = [&](const std::string& program) {
        if (program == nsisProgram) {
            return InstallerFamily::Nsis;
        }
        return program == innoProgram ? InstallerFamily::Inno : InstallerFamily::Unknown;
    };
    struct DecisionCase {
        const char* What;
        UninstallEntry Entry;
        std::string Switches;
        UninstallWay Way;
        std::string Program;
        std::string Parameters;
    };
    // The expected program is this lowercase msiexec path and the switches are always /x with the
    // code, /qn and /norestart. This holds whether the entry wrote MsiExec, /I or /X.
    const std::string msiexec = "C:\\Windows\\System32\\msiexec.exe";
    const std::string msiSwitches = "/x " + code + " /qn /norestart";
    // The cases in priority order. The Windows Installer flag with a product-code key beats a
    // quiet string. An msiexec command in either string counts without the flag. The flag without
    // a product-code key falls through. A quiet string runs as written. The file's family beats
    // the catalogue's: NSIS gets /S, and Inno appends its three switches after the entry's own
    // parameters. Catalogue switches only name the family, so lower-case Inno switches still yield
    // the upper-case set. Lower-case /s names no family, and an empty uninstall string always
    // needs a person.
    const DecisionCase cases[] = {
        {"flag and product code as key", Entry(code, true, "", ""), "",
         UninstallWay::WindowsInstaller, msiexec, msiSwitches},
        {"flag wins over a quiet string", Entry(code, true, "", "\"" + plainProgram + "\" /q"), "",
         UninstallWay::WindowsInstaller, msiexec, msiSwitches},
        {"msiexec /I without the flag", Entry("App", false, "MsiExec.exe /I" + code, ""), "",
         UninstallWay::WindowsInstaller, msiexec, msiSwitches},
        {"msiexec /X in the quiet string", Entry("App", false, "", "MsiExec.exe /X" + code), "",
         UninstallWay::WindowsInstaller, msiexec, msiSwitches},
        {"flag without a product code falls through", Entry("App", true, "", "q.exe /quiet"), "",
         UninstallWay::QuietCommand, "q.exe", "/quiet"},
        {"quiet string as written",
         Entry("App", false, "\"" + nsisProgram + "\"", "\"" + nsisProgram + "\" /S /x"), "",
         UninstallWay::QuietCommand, nsisProgram, "/S /x"},
        {"NSIS by its file", Entry("App", false, "\"" + nsisProgram + "\"", ""), "",
         UninstallWay::FamilySwitch, nsisProgram, "/S"},
        {"Inno by its file, own parameters kept",
         Entry("App", false, "\"" + innoProgram + "\" /LOG", ""), "", UninstallWay::FamilySwitch,
         innoProgram, "/LOG /VERYSILENT /SUPPRESSMSGBOXES /NORESTART"},
        {"the file's family wins over the catalogue's",
         Entry("App", false, "\"" + nsisProgram + "\"", ""), "/VERYSILENT",
         UninstallWay::FamilySwitch, nsisProgram, "/S"},
        {"NSIS by the catalogue's switches", Entry("App", false, plainProgram, ""), "/S",
         UninstallWay::FamilySwitch, plainProgram, "/S"},
        {"Inno by the catalogue's switches", Entry("App", false, plainProgram, ""),
         "/verysilent /norestart", UninstallWay::FamilySwitch, plainProgram,
         "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART"},
        {"lower-case /s is no NSIS switch", Entry("App", false, plainProgram, ""), "/s",
         UninstallWay::NeedsAPerson, "", ""},
        {"no family, no switches", Entry("App", false, plainProgram, ""), "",
         UninstallWay::NeedsAPerson, "", ""},
        {"nothing to start", Entry("App", false, "", ""), "/S", UninstallWay::NeedsAPerson, "", ""},
    };
    for (const DecisionCase& c : cases) {
        const UninstallDecision decision = DecideUninstall(c.Entry, probe, c.Switches);
        EXPECT_EQ(decision.way, c.Way) << c.What;
        EXPECT_EQ(decision.command.program, c.Program) << c.What;
        EXPECT_EQ(decision.command.parameters, c.Parameters) << c.What;
        // In every case the interactive command is the split of uninstallString, whichever way was
        // chosen.
        EXPECT_EQ(decision.interactive.program, SplitCommand(c.Entry.uninstallString).program)
            << c.What;
    }
    // Called without switches, so the default applies. The Windows Installer way also reports the
    // product code it used.
    EXPECT_EQ(DecideUninstall(Entry(code, true, "", ""), probe).productCode, code);
}

TEST(InstallerFamilyTest, MarksInTheFileAndSwitches) {
    const test::Sandbox sandbox;
    // Builds "Inno Setup" in little-endian UTF-16 by adding a zero byte after each character, so
    // the wide form of the mark is tested too.
    std::string utf16Inno;
    for (const char c : std::string("Inno Setup")) {
        utf16Inno += c;
        utf16Inno += '\0';
    }
    // A mark past the first piece read, across the pieces' border.
    std::string far(65530, 'x');
    // The 12-byte mark fills bytes 65530 to 65541, so any piece border in that range splits it.
    far += "NullsoftInst";
    // std::string with an explicit length of 4 keeps the embedded zero bytes after MZ. "Null soft"
    // checks that a mark broken by a blank does not match.
    const std::vector<std::pair<std::string, InstallerFamily>> files = {
        {std::string("MZ\0\0", 4) + "...NullsoftInst...", InstallerFamily::Nsis},
        {"MZ Nullsoft.NSIS.exehead", InstallerFamily::Nsis},
        {"MZ " + utf16Inno + " data", InstallerFamily::Inno},
        {"MZ Inno Setup Setup Data", InstallerFamily::Inno},
        {far, InstallerFamily::Nsis},
        {"MZ nothing here", InstallerFamily::Unknown},
        {"MZ Null soft", InstallerFamily::Unknown},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each file gets its own name from its index, which the failure message prints.
        const std::string name = "u" + std::to_string(i) + ".exe";
        sandbox.write(name, files[i].first);
        EXPECT_EQ(InstallerFamilyOfFile(sandbox.path(name)), files[i].second) << i;
    }
    // A file that does not exist yields Unknown rather than an error.
    EXPECT_EQ(InstallerFamilyOfFile(sandbox.path("missing.exe")), InstallerFamily::Unknown);

    // NSIS is recognised by an upper-case /S anywhere among other switches. Inno is recognised by
    // /VERYSILENT or /silent, so its check ignores case. /SP- alone, /quiet and empty text name no
    // family.
    EXPECT_EQ(InstallerFamilyOfSwitches("/S"), InstallerFamily::Nsis);
    EXPECT_EQ(InstallerFamilyOfSwitches("/NCRC /S /D=x"), InstallerFamily::Nsis);
    EXPECT_EQ(InstallerFamilyOfSwitches("/VERYSILENT /NORESTART"), InstallerFamily::Inno);
    EXPECT_EQ(InstallerFamilyOfSwitches("/silent"), InstallerFamily::Inno);
    EXPECT_EQ(InstallerFamilyOfSwitches("/quiet /norestart"), InstallerFamily::Unknown);
    EXPECT_EQ(InstallerFamilyOfSwitches("/SP-"), InstallerFamily::Unknown);
    EXPECT_EQ(InstallerFamilyOfSwitches(""), InstallerFamily::Unknown);
}

} // namespace
} // namespace quenvo::uninstall
