/*
 * Tests startProgramAndWait, which runs a downloaded program and returns its exit code, or nothing
 * when the program cannot be started. Shell scripts that record their arguments stand in for host
 * programs, and crafted DOS/PE headers stand in for Windows programs. In FakeWineTest, scripts
 * named wine and wineserver are the only programs on PATH, and they record how they were called.
 * The tests use them to check the argument split, the translation of paths to Windows form, the
 * launcher's exit-code report, and which Wine failures count as a start that never happened. Every
 * fixture points WINEPREFIX at a sandbox prefix whose drive_c exists before any test runs.
 */
#include "platform/process.h"
#include "support/sandbox.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;

// A program that writes each argument it gets on a line of `record`, then ends with 7.
std::string RecordingScript(const std::string& record, const std::string& extra = {}) {
    // The redirection covers the whole loop, so the record file is created even with no arguments
    // and holds one bracketed line per argument; the brackets make an empty argument visible as
    // [].
    return "#!/bin/sh\n" + extra + "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
           record + "'\nexit 7\n";
}

// The smallest file that claims to be a Windows program: a DOS header whose e_lfanew
// (at 0x3C) points at a "PE" signature, with `tail` after it.
std::string PortableExecutable(std::uint32_t signatureAt = 0x40, const std::string& tail = "") {
    // At least 64 bytes, so the four bytes at 0x3C exist even when the signature offset is
    // smaller.
    std::string image(std::max<std::size_t>(64, signatureAt), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    for (int i = 0; i < 4; ++i) {
        // Stores e_lfanew little-endian: for 0x200 the bytes at 0x3C..0x3F are 00 02 00 00.
        image[0x3C + static_cast<std::size_t>(i)] = static_cast<char>(signatureAt >> (8 * i));
    }
    // Pads with zeros up to the signature offset; with the default 0x40 nothing changes, and the
    // image is 68 bytes before the tail.
    image.resize(signatureAt);
    return image + std::string("PE\0\0", 4) + tail;
}

class StartProgramTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("bin"));
        fs::create_directories(sandbox.path("prefix/drive_c"));
    }
    // As a member it is set before SetUp runs, so WINEPREFIX already points at the sandbox prefix
    // for the whole test.
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(StartProgramTest, RunsAScriptDirectlyWithArgumentsSplitByWindowsRules) {
    const std::string record = sandbox.path("argv.txt");
    // Downloads arrive without the execute bit; the start sets it.
    const std::string program = sandbox.write("dl dir/setup.exe", RecordingScript(record));
    ASSERT_EQ(chmod(program.c_str(), 0644), 0);

    // Windows splitting gives four arguments: /S; the quoted /D= text with its space kept; a\\"b
    // c", where two backslashes before a quote become one and the quote opens a span, giving a\b
    // c; and "" as one empty argument.
    const auto exitCode =
        startProgramAndWait(program, "/S \"/D=C:\\Program Files\\X\" a\\\\\"b c\" \"\"");

    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 7);
    EXPECT_EQ(test::ReadFile(record), "[/S]\n[/D=C:\\Program Files\\X]\n[a\\b c]\n[]\n");
    // The start added the owner execute bit that the chmod to 0644 took away.
    EXPECT_TRUE((fs::status(program).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(StartProgramTest, NoParametersGiveNoArguments) {
    const std::string record = sandbox.path("argv.txt");
    const std::string program = sandbox.write("setup.exe", RecordingScript(record));
    // Empty parameter text gives zero arguments rather than one empty argument, so the record
    // stays empty.
    EXPECT_EQ(startProgramAndWait(program, ""), 7);
    EXPECT_EQ(test::ReadFile(record), "");
}

TEST_F(StartProgramTest, ParametersNeverReachAShell) {
    const std::string record = sandbox.path("argv.txt");
    const std::string program = sandbox.write("setup.exe", RecordingScript(record));
    // Only spaces split the text: $(), ; and backticks arrive as literal arguments, and no file is
    // created in the working folder.
    EXPECT_EQ(startProgramAndWait(program, "$(touch pwned) ; touch pwned2 `x`"), 7);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    EXPECT_EQ(test::ReadFile(record), "[$(touch]\n[pwned)]\n[;]\n[touch]\n[pwned2]\n[`x`]\n");
}

TEST_F(StartProgramTest, WhatCannotBeStartedIsAFailure) {
    // PATH holds only the empty sandbox bin, so no wine is found and both Windows cases must fail
    // to start.
    test::ScopedEnv path("PATH", sandbox.path("bin"));
    const std::string text = sandbox.write("readme.exe", "just some text\n");
    const std::string windows = sandbox.write("win.exe", PortableExecutable());
    fs::create_directories(sandbox.path("folder.exe"));
    struct Case {
        std::string program, why;
    };
    const Case cases[] = {
        {sandbox.path("missing.exe"), "missing file"},
        {sandbox.path("folder.exe"), "a folder"},
        {text, "not a program"},
        {windows, "a Windows program without Wine"},
        {"C:\\Windows\\System32\\msiexec.exe", "the Windows Installer without Wine"},
    };
    for (const auto& c : cases) {
        // An empty optional, not an exit code, marks each case as never started.
        EXPECT_FALSE(startProgramAndWait(c.program, "/S")) << c.why;
    }
}

// A host path as Wine's Z: drive shows it.
std::string ZDrive(std::string path) {
    // Every slash becomes a backslash: /opt/x gives Z:\opt\x.
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return "Z:" + path;
}

// Stand-ins for Wine that record how they were called.
class FakeWineTest : public StartProgramTest {
  protected:
    void SetUp() override {
        StartProgramTest::SetUp();
        fs::create_directories(sandbox.path("dl dir"));
        // The fake wine also saves WINEPREFIX, so the test can check which prefix Wine was given.
        writeExecutable("bin/wine", RecordingScript(sandbox.path("wine.txt"),
                                                    "printf '%s\\n' \"$WINEPREFIX\" > '" +
                                                        sandbox.path("wineprefix.txt") + "'\n"));
        // Appends one prefix|arguments line per call, so a second wineserver call during one start
        // would show up.
        writeExecutable("bin/wineserver",
                        "#!/bin/sh\nprintf '%s|%s\\n' \"$WINEPREFIX\" \"$*\" >> '" +
                            sandbox.path("wineserver.txt") + "'\n");
    }
    void writeExecutable(const std::string& relative, const std::string& content) {
        ASSERT_EQ(chmod(sandbox.write(relative, content).c_str(), 0755), 0);
    }
    // Only the fakes are on PATH, so no real Wine can answer.
    test::ScopedEnv path{"PATH", sandbox.path("bin")};
};

TEST_F(FakeWineTest, WindowsProgramsRunThroughWineWithWindowsPaths) {
    const std::string setup = sandbox.write("prefix/drive_c/dl/setup.exe", PortableExecutable());
    const std::string package = sandbox.write("dl dir/pkg.msi", "msi");
    struct Case {
        std::string program, parameters, arguments;
    };
    // Wine starts the launcher beside the test program, which reports the whole exit code
    // into a file and starts the program with the parameter text as one argument; a host
    // path in the text takes its Windows form.
    const std::string launcher =
        ZDrive((fs::read_symlink("/proc/self/exe").parent_path() / "quenvo-launch.exe").string());
    const Case cases[] = {
        {setup, "/S \"/D=C:\\Program Files\\X\"",
         "[C:\\dl\\setup.exe]\n[/S \"/D=C:\\Program Files\\X\"]\n"},
        {"C:\\Windows\\System32\\msiexec.exe",
         "/i \"" + package + "\" /qn /norestart REBOOT=ReallySuppress",
         "[C:\\Windows\\System32\\msiexec.exe]\n[/i \"" + ZDrive(package) +
             "\" /qn /norestart REBOOT=ReallySuppress]\n"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so the check below sees only the calls made by this start.
        fs::remove(sandbox.path("wineserver.txt"));
        EXPECT_EQ(startProgramAndWait(c.program, c.parameters), 7);
        const std::string recorded = test::ReadFile(sandbox.path("wine.txt"));
        // The first recorded argument is the launcher. The second is the report file, a host path
        // that begins with Z:\. What follows is the program and its parameter text.
        const std::string start = "[" + launcher + "]\n[Z:\\";
        ASSERT_TRUE(recorded.starts_with(start)) << recorded;
        const std::size_t reportEnd = recorded.find("]\n", start.size());
        ASSERT_NE(reportEnd, std::string::npos);
        // A program under prefix/drive_c shows as C:\..., and the package path inside the msiexec
        // parameters shows in its Z: form.
        EXPECT_EQ(recorded.substr(reportEnd + 2), c.arguments);
        EXPECT_EQ(test::ReadFile(sandbox.path("wineprefix.txt")), sandbox.path("prefix") + "\n");
        // The registry files are current once the prefix's server has gone.
        EXPECT_EQ(test::ReadFile(sandbox.path("wineserver.txt")), sandbox.path("prefix") + "|-w\n");
    }
}

} // namespace
} // namespace quenvo::platform

namespace quenvo::platform {
namespace {

TEST_F(FakeWineTest, WhatClaimsToBeAWindowsProgramButIsNoneCannotStart) {
    std::string pointsPastTheEnd = PortableExecutable();
    // e_lfanew becomes 0x7F, past the end of the 68-byte file.
    pointsPastTheEnd[0x3C] = '\x7f';
    std::string wrongSignature = PortableExecutable();
    // Byte 0x41 is the E of the PE at 0x40, so the signature reads PX.
    wrongSignature[0x41] = 'X';
    struct Case {
        std::string content, why;
    };
    // The cut-short header is 63 bytes, one short of the 64 that reach e_lfanew. The last case
    // keeps PE at 0x80 but cuts the two zero bytes after it, ending at 0x82.
    const Case cases[] = {
        {"MZ", "a bare DOS signature"},
        {"MZ program", "text after the DOS signature"},
        {std::string(63, 'M').replace(1, 1, "Z"), "a header cut short"},
        {pointsPastTheEnd, "e_lfanew past the end of the file"},
        {wrongSignature, "no PE signature where e_lfanew points"},
        {PortableExecutable(0x80).substr(0, 0x82), "a signature cut short"},
    };
    for (const auto& c : cases) {
        const std::string setup = sandbox.write("dl dir/setup.exe", c.content);
        EXPECT_FALSE(startProgramAndWait(setup, "/S")) << c.why;
        // Each of these is turned down before Wine is called, so wine.txt is never written.
        EXPECT_FALSE(fs::exists(sandbox.path("wine.txt"))) << c.why << ": Wine was not asked";
    }
    // A signature as far out as 0x200 still passes and reaches the fake Wine's exit 7.
    const std::string farSignature = sandbox.write("dl dir/far.exe", PortableExecutable(0x200));
    EXPECT_EQ(startProgramAndWait(farSignature, "/S"), 7);
}

TEST_F(FakeWineTest, TheLaunchersReportGivesTheWholeCode) {
    const std::string setup = sandbox.write("dl dir/setup.exe", PortableExecutable());
    struct Case {
        std::string report;
        std::optional<int> result;
    };
    // 3010 arrives whole rather than as 194. 3221225477 is read as a signed 32-bit value:
    // 3221225477 - 4294967296 = -1073741819. A nostart report gives no exit code. A report with no
    // number, or one beyond 32 bits, falls back to Wine's status.
    const Case cases[] = {
        {"exit 3010", 3010},
        {"exit 0", 0},
        {"exit 3221225477", -1073741819},
        {"nostart 2", std::nullopt},
        // No report that reads as one: Wine's own status stands.
        {"exit", 194},
        {"exit 99999999999", 194},
    };
    // The fake turns its second argument, the report path in Z: form, back into a host path by
    // dropping Z: and flipping backslashes. It writes the report there and exits 194. sed is named
    // by full path because PATH holds only the sandbox bin.
    for (const auto& c : cases) {
        // Wine's own status keeps the low 8 bits of 3010.
        writeExecutable("bin/wine",
                        "#!/bin/sh\nreport=$(printf '%s' \"$2\" | /bin/sed -e 's/^Z://' "
                        "-e 's|\\\\|/|g')\nprintf '%s\\n' '" +
                            c.report + "' > \"$report\"\nexit 194\n");
        EXPECT_EQ(startProgramAndWait(setup, "/S"), c.result) << c.report;
    }
}

TEST_F(FakeWineTest, AStartThatWineReportsFailedCannotStartAndAnyEndIsAnEnd) {
    const std::string setup = sandbox.write("dl dir/setup.exe", PortableExecutable());
    struct Case {
        std::string errorOutput;
        int exitCode;
        std::optional<int> result;
    };
    // Wine's own messages (bad format, file not found, loader failure, ShellExecuteEx failure, or
    // the wine script failing to exec) mean nothing started, whatever the exit status. Once the
    // program has run, its code stands even when its own output mentions wine.
    const Case cases[] = {
        {"wine: Bad EXE format for Z:\\dl dir\\setup.exe.", 123, std::nullopt},
        {"0009:err:process:create_process 64-bit application not supported\n"
         "wine: Bad EXE format for Z:\\dl dir\\setup.exe.",
         1, std::nullopt},
        {"wine: cannot find L\"Z:\\\\dl dir\\\\setup.exe\"", 53, std::nullopt},
        {"wine: could not load kernel32.dll, status c0000135", 135, std::nullopt},
        {"Application could not be started, or no application associated with the specified "
         "file.\nShellExecuteEx failed: File not found.",
         1, std::nullopt},
        {"/usr/bin/wine: 40: exec: /usr/lib/wine/wine: Exec format error", 126, std::nullopt},
        // The program ran: whatever it says and however it ends, it ended.
        {"0024:fixme:ver:GetCurrentPackageId stub", 3, 3},
        {"", 1, 1},
        {"setup: wine: cannot find the licence file", 2, 2},
    };
    for (const auto& c : cases) {
        // Each fake only writes its text to standard error and exits, leaving no launcher report.
        writeExecutable("bin/wine", "#!/bin/sh\nprintf '%s\\n' '" + c.errorOutput + "' >&2\nexit " +
                                        std::to_string(c.exitCode) + "\n");
        EXPECT_EQ(startProgramAndWait(setup, "/S"), c.result) << c.errorOutput;
    }
    // A program that ran and ended with 0 has the launcher's report to say so, whatever
    // Wine's words (Wine that ends with 0 and no report ran nothing).
    writeExecutable("bin/wine",
                    "#!/bin/sh\nreport=$(printf '%s' \"$2\" | /bin/sed -e 's/^Z://' "
                    "-e 's|\\\\|/|g')\nprintf 'exit 0\\n' > \"$report\"\n"
                    "printf '%s\\n' 'wine: Bad EXE format for Z:\\x.exe' >&2\nexit 0\n");
    EXPECT_EQ(startProgramAndWait(setup, "/S"), 0);
}

} // namespace
} // namespace quenvo::platform
