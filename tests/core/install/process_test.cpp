#include "platform/process.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;

// A program that writes each argument it gets on a line of `record`, then ends with 7.
std::string RecordingScript(const std::string& record, const std::string& extra = {}) {
    return "#!/bin/sh\n" + extra + "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
           record + "'\nexit 7\n";
}

class StartProgramTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("bin"));
        fs::create_directories(sandbox.path("prefix/drive_c"));
    }
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(StartProgramTest, RunsAScriptDirectlyWithArgumentsSplitByWindowsRules) {
    const std::string record = sandbox.path("argv.txt");
    // Downloads arrive without the execute bit; the start sets it.
    const std::string program = sandbox.write("dl dir/setup.exe", RecordingScript(record));
    ASSERT_EQ(chmod(program.c_str(), 0644), 0);

    const auto exitCode =
        startProgramAndWait(program, "/S \"/D=C:\\Program Files\\X\" a\\\\\"b c\" \"\"");

    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 7);
    EXPECT_EQ(test::ReadFile(record), "[/S]\n[/D=C:\\Program Files\\X]\n[a\\b c]\n[]\n");
    EXPECT_TRUE((fs::status(program).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(StartProgramTest, NoParametersGiveNoArguments) {
    const std::string record = sandbox.path("argv.txt");
    const std::string program = sandbox.write("setup.exe", RecordingScript(record));
    EXPECT_EQ(startProgramAndWait(program, ""), 7);
    EXPECT_EQ(test::ReadFile(record), "");
}

TEST_F(StartProgramTest, ParametersNeverReachAShell) {
    const std::string record = sandbox.path("argv.txt");
    const std::string program = sandbox.write("setup.exe", RecordingScript(record));
    EXPECT_EQ(startProgramAndWait(program, "$(touch pwned) ; touch pwned2 `x`"), 7);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    EXPECT_EQ(test::ReadFile(record), "[$(touch]\n[pwned)]\n[;]\n[touch]\n[pwned2]\n[`x`]\n");
}

TEST_F(StartProgramTest, WhatCannotBeStartedIsAFailure) {
    test::ScopedEnv path("PATH", sandbox.path("bin"));
    const std::string text = sandbox.write("readme.exe", "just some text\n");
    const std::string windows = sandbox.write("win.exe", std::string("MZ\x90\0\3", 5));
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
        EXPECT_FALSE(startProgramAndWait(c.program, "/S")) << c.why;
    }
}

// Stand-ins for Wine that record how they were called.
class FakeWineTest : public StartProgramTest {
  protected:
    void SetUp() override {
        StartProgramTest::SetUp();
        fs::create_directories(sandbox.path("dl dir"));
        writeExecutable("bin/wine", RecordingScript(sandbox.path("wine.txt"),
                                                    "printf '%s\\n' \"$WINEPREFIX\" > '" +
                                                        sandbox.path("wineprefix.txt") + "'\n"));
        writeExecutable("bin/wineserver",
                        "#!/bin/sh\nprintf '%s|%s\\n' \"$WINEPREFIX\" \"$*\" >> '" +
                            sandbox.path("wineserver.txt") + "'\n");
    }
    void writeExecutable(const std::string& relative, const std::string& content) {
        ASSERT_EQ(chmod(sandbox.write(relative, content).c_str(), 0755), 0);
    }
    test::ScopedEnv path{"PATH", sandbox.path("bin")};
};

TEST_F(FakeWineTest, WindowsProgramsRunThroughWineWithWindowsPaths) {
    const std::string setup = sandbox.write("prefix/drive_c/dl/setup.exe", "MZ program");
    const std::string package = sandbox.write("dl dir/pkg.msi", "msi");
    struct Case {
        std::string program, parameters, arguments;
    };
    const Case cases[] = {
        {setup, "/S", "[C:\\dl\\setup.exe]\n[/S]\n"},
        {"C:\\Windows\\System32\\msiexec.exe",
         "/i \"" + package + "\" /qn /norestart REBOOT=ReallySuppress",
         "[C:\\Windows\\System32\\msiexec.exe]\n[/i]\n[Z:" + sandbox.path("dl dir/pkg.msi") +
             "]\n[/qn]\n[/norestart]\n[REBOOT=ReallySuppress]\n"},
    };
    for (const auto& c : cases) {
        fs::remove(sandbox.path("wineserver.txt"));
        EXPECT_EQ(startProgramAndWait(c.program, c.parameters), 7);
        std::string expected = c.arguments;
        // The Z: drive shows host paths with backslashes.
        if (const auto z = expected.find("[Z:"); z != std::string::npos) {
            for (auto i = z; expected[i] != ']'; ++i) {
                expected[i] = expected[i] == '/' ? '\\' : expected[i];
            }
        }
        EXPECT_EQ(test::ReadFile(sandbox.path("wine.txt")), expected);
        EXPECT_EQ(test::ReadFile(sandbox.path("wineprefix.txt")), sandbox.path("prefix") + "\n");
        // The registry files are current once the prefix's server has gone.
        EXPECT_EQ(test::ReadFile(sandbox.path("wineserver.txt")), sandbox.path("prefix") + "|-w\n");
    }
}

} // namespace
} // namespace quenvo::platform
