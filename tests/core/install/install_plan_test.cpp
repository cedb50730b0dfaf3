/*
 * Tests the planning layer of installation. It covers how a download's file name gives the base
 * and executable names, and how PlanInstall turns a job's file name, kind text and switches into
 * optional start, extract, copy, create-folder and shortcut steps. It also checks which kind texts
 * are accepted and how the command-line helpers quote, join and split arguments. Every plan uses
 * one Windows-style folder pair whose download folder holds a blank and a non-ASCII letter, so the
 * expected texts show that such paths stay single quoted arguments.
 */
#include "core/install/install_plan.h"
#include "platform/formats/command_line.h"

#include <gtest/gtest.h>

namespace quenvo::install {
namespace {

using formats::buildCommandLine;
using formats::splitCommandLineArguments;

// A backslash, a slash or a drive colon ends the directory, and only the last dot of the final
// component starts the extension. The base name drops the directory, while the executable name
// keeps it: "dir.v1/tool" has no dot after its slash, so ".exe" is only appended. A leading dot
// also counts as an extension, so ".hidden" has an empty base.
TEST(DerivedTexts, BaseNameAndExeName) {
    struct Case {
        std::string fileName, baseName, exeName;
    };
    const Case cases[] = {
        {"Tool.zip", "Tool", "Tool.exe"},
        {"setup", "setup", "setup.exe"},
        {"my.tool.v2.exe", "my.tool.v2", "my.tool.v2.exe"},
        {"dir\\Sub.Tool.zip", "Sub.Tool", "dir\\Sub.Tool.exe"},
        {"dir.v1/tool", "tool", "dir.v1/tool.exe"},
        {"c:Tool.msi", "Tool", "c:Tool.exe"},
        {".hidden", "", ".exe"},
        {"", "", ".exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BaseName(c.fileName), c.baseName) << c.fileName;
        EXPECT_EQ(WithExeExtension(c.fileName), c.exeName) << c.fileName;
    }
}

// The download folder comes first, then the folder for portable programs, both ending in the
// separator given last. Expected paths are these folders concatenated with names, so the trailing
// separators are part of every result.
const InstallFolders kWindows{"C:\\Users\\Ana María\\Temp\\filesdw_007\\", "c:\\quenvo_portables\\",
                              '\\'};

// The command line that the runner starts for each kind, and what else it does.
TEST(InstallPlan, CommandLineOfEachKind) {
    struct Case {
        InstallJobFields job;
        std::string commandLine;
    };
    // Kind 1 passes the job's switches through. Kind 2 ignores them and runs msiexec with fixed
    // switches. Kind 3 drops them, even "/S". Kind 4 starts the archive's name with ".exe" in the
    // download folder, so "setup.zip" and "setup" both give setup.exe.
    const Case cases[] = {
        {{"setup.exe", "1", "/S /D=c:\\x"},
         "\"C:\\Users\\Ana María\\Temp\\filesdw_007\\setup.exe\" /S /D=c:\\x"},
        // No switches: the quoted path alone, without a trailing blank.
        {{"setup.exe", "1", ""}, "\"C:\\Users\\Ana María\\Temp\\filesdw_007\\setup.exe\""},
        // The package path stays one quoted argument despite the blanks of the folder.
        {{"pkg.msi", "2", "/ignored"},
         "\"C:\\Windows\\System32\\msiexec.exe\" /i \"C:\\Users\\Ana María\\Temp\\filesdw_007\\"
         "pkg.msi\" /qn /norestart REBOOT=ReallySuppress ALLUSERS=1 CREATEDESKTOPLINK=1"},
        {{"setup.exe", "3", "/S"}, "\"C:\\Users\\Ana María\\Temp\\filesdw_007\\setup.exe\""},
        {{"setup.zip", "4", "/verysilent"},
         "\"C:\\Users\\Ana María\\Temp\\filesdw_007\\setup.exe\" /verysilent"},
        {{"setup", "4", ""}, "\"C:\\Users\\Ana María\\Temp\\filesdw_007\\setup.exe\""},
    };
    for (const auto& c : cases) {
        // None of these kinds copies, makes a shortcut or creates a folder; only the start step
        // and, for kind 4, the extract step are present.
        const auto plan = PlanInstall(c.job, kWindows);
        ASSERT_TRUE(plan && plan->start) << c.job.installKind;
        EXPECT_EQ(buildCommandLine(plan->start->program, plan->start->parameters), c.commandLine)
            << c.job.installKind << " " << c.job.fileName;
        EXPECT_FALSE(plan->copy);
        EXPECT_FALSE(plan->shortcut);
        EXPECT_FALSE(plan->createFolder);
        // Only kind 4 adds an extract step, and its target is the download folder itself, the same
        // folder its start path points into.
        if (c.job.installKind == "4") {
            ASSERT_TRUE(plan->extract);
            EXPECT_EQ(plan->extract->archive, kWindows.downloadFolder + c.job.fileName);
            EXPECT_EQ(plan->extract->folder, kWindows.downloadFolder);
        } else {
            EXPECT_FALSE(plan->extract);
        }
    }
}

TEST(InstallPlan, PortableProgramsGetAShortcutWithoutFinalBackslash) {
    const auto p1 = PlanInstall({"Tool.zip", "p1", "/ignored"}, kWindows);
    ASSERT_TRUE(p1 && p1->extract && p1->shortcut);
    EXPECT_EQ(p1->extract->archive, kWindows.downloadFolder + "Tool.zip");
    EXPECT_EQ(p1->extract->folder, "c:\\quenvo_portables\\");
    EXPECT_FALSE(p1->start);
    EXPECT_FALSE(p1->copy);
    EXPECT_FALSE(p1->createFolder);
    // The shortcut points at a folder and an executable both named after the base name, so
    // "Tool.zip" gives c:\quenvo_portables\Tool\Tool.exe, with an empty argument list.
    EXPECT_EQ(p1->shortcut->target, "c:\\quenvo_portables\\Tool\\Tool.exe");
    EXPECT_EQ(p1->shortcut->name, "Tool");
    EXPECT_EQ(p1->shortcut->arguments, "");
    // The working folder drops the trailing separator that the folder to create keeps in the p3
    // case below.
    EXPECT_EQ(p1->shortcut->workingFolder, "c:\\quenvo_portables\\Tool");

    // For p3 the base name keeps its inner dots ("Tool.v2.exe" gives "Tool.v2"). The downloaded
    // file is copied, not extracted, into a folder that is created first.
    const auto p3 = PlanInstall({"Tool.v2.exe", "p3", "/ignored"}, kWindows);
    ASSERT_TRUE(p3 && p3->copy && p3->shortcut && p3->createFolder);
    EXPECT_EQ(*p3->createFolder, "c:\\quenvo_portables\\Tool.v2\\");
    EXPECT_EQ(p3->copy->source, kWindows.downloadFolder + "Tool.v2.exe");
    EXPECT_EQ(p3->copy->target, "c:\\quenvo_portables\\Tool.v2\\Tool.v2.exe");
    EXPECT_FALSE(p3->start);
    EXPECT_FALSE(p3->extract);
    EXPECT_EQ(p3->shortcut->target, "c:\\quenvo_portables\\Tool.v2\\Tool.v2.exe");
    EXPECT_EQ(p3->shortcut->name, "Tool.v2");
    EXPECT_EQ(p3->shortcut->workingFolder, "c:\\quenvo_portables\\Tool.v2");
}

TEST(InstallPlan, OtherKindsAreSkipped) {
    // Kind texts match exactly: no case folding ("P1"), no trimming (" 1", "1 ") and no other
    // numbers. An unknown kind yields no plan at all rather than an empty one.
    for (const char* kind : {"", "5", "0", "P1", "p2", " 1", "1 ", "msi"}) {
        EXPECT_FALSE(IsInstallKind(kind)) << kind;
        EXPECT_FALSE(PlanInstall({"setup.exe", kind, ""}, kWindows)) << kind;
    }
    for (const char* kind : {"1", "2", "3", "4", "p1", "p3"}) {
        EXPECT_TRUE(IsInstallKind(kind)) << kind;
    }
}

// One list of kinds: what the plan does with each, which of them start a program that
// registers itself (the run's check looks for those), and the reason the console program
// gives for any other.
TEST(InstallPlan, EachKnownKindHasItsPlan) {
    struct Case {
        const char* text;
        InstallKind kind;
        bool startsAProgram;
    };
    const Case cases[] = {
        {"1", InstallKind::Setup, true},
        {"2", InstallKind::WindowsInstaller, true},
        {"3", InstallKind::SetupWithoutSwitches, true},
        {"4", InstallKind::ZippedSetup, true},
        {"p1", InstallKind::PortableArchive, false},
        {"p3", InstallKind::PortableProgram, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInstallKind(c.text), c.kind) << c.text;
        EXPECT_EQ(StartsAProgram(c.kind), c.startsAProgram) << c.text;
        // With the same job for every kind, start and shortcut are exclusive: kinds that start a
        // program make no shortcut, and the portable ones start nothing.
        const std::optional<InstallPlan> plan = PlanInstall({"tool.zip", c.text, "/S"}, kWindows);
        ASSERT_TRUE(plan) << c.text;
        EXPECT_EQ(plan->start.has_value(), c.startsAProgram) << c.text;
        EXPECT_EQ(plan->shortcut.has_value(), !c.startsAProgram) << c.text;
    }
    using namespace std::string_literals;
    // The embedded NUL in "1\0" shows the whole string is compared, not a C-string prefix; "01"
    // and "+1" show the text is not parsed as a number.
    for (const std::string& other : {"1\0"s, "p"s, "p11"s, "01"s, "+1"s}) {
        EXPECT_EQ(ParseInstallKind(other), std::nullopt) << other;
    }
    EXPECT_EQ(UnknownInstallKindText("p2"), "Tipo de instalación desconocido: \"p2\"");
}

TEST(CommandLine, ProgramPathAlreadyQuotedStaysAsItIs) {
    EXPECT_EQ(buildCommandLine("\"C:\\a b\\s.exe\"", "/S"), "\"C:\\a b\\s.exe\" /S");
    // A path holding a quotation mark is also left unquoted, and empty parameters add no blank.
    EXPECT_EQ(buildCommandLine("C:\\a\"b.exe", ""), "C:\\a\"b.exe");
    // Parameters that are only a blank are still appended after one separating blank, giving two
    // blanks in all.
    EXPECT_EQ(buildCommandLine("C:\\s.exe", " "), "\"C:\\s.exe\"  ");
}

TEST(CommandLine, SplitsByWindowsRules) {
    struct Case {
        std::string text;
        std::vector<std::string> arguments;
    };
    // Worked example: text \\"a b" has two backslashes before a mark, so it yields one backslash
    // and opens quoting, giving \a b. With three backslashes, a backslash and a literal mark come
    // out, and the blank outside quoting still splits.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"/S", {"/S"}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"/D=\"C:\\Program Files\\X\"", {"/D=C:\\Program Files\\X"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        // Backslashes are literal unless a quotation mark follows them.
        {"C:\\dir\\ x\\\\y", {"C:\\dir\\", "x\\\\y"}},
        {"\\\"a", {"\"a"}},
        {"\\\\\"a b\"", {"\\a b"}},
        {"\\\\\\\"a b", {"\\\"a", "b"}},
        {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        // A doubled mark inside quoting is a literal mark and ends the quoting.
        {"\"a\"\"b c\"", {"a\"b", "c"}},
        {"\"a\"\"\"b\"", {"a\"b"}},
        {"\"unterminated arg", {"unterminated arg"}},
        {"\"/i\" \"/tmp/dl dir/x.msi\" /qn", {"/i", "/tmp/dl dir/x.msi", "/qn"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLineArguments(c.text), c.arguments) << c.text;
        // Joining gives a text that splits back into the same arguments.
        const std::string joined = formats::joinCommandLineArguments(c.arguments);
        EXPECT_EQ(splitCommandLineArguments(joined), c.arguments) << joined;
    }
    // These arguments cover an empty one, a blank, a trailing backslash, an inner mark and a
    // backslash before a mark, each of which join has to quote or escape.
    const std::vector<std::string> awkward{"", "a b", "tail\\", "q\"uote", "\\\"", "/qn"};
    EXPECT_EQ(splitCommandLineArguments(formats::joinCommandLineArguments(awkward)), awkward);
}

} // namespace
} // namespace quenvo::install
