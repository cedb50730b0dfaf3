// Windows programs that Wine does not run: a program built for a processor Wine does not
// run here, a 32-bit program where Wine runs none, and a Wine that starts nothing and still
// ends with 0. None of them may count as installed, and the job says why in Spanish.
#include "core/install/install_executor.h"
#include "platform/process.h"
#include "support/job_status_print.h"
#include "support/nsis_installers.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCouldNotStart = "No se pudo iniciar el programa de instalación. ";

// A copy of a program whose file header names another processor.
void SetMachine(const std::string& path, std::uint16_t machine) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0x3C);
    std::uint32_t offset = 0;
    file.read(reinterpret_cast<char*>(&offset), sizeof offset);
    file.seekp(offset + 4);
    const char bytes[2] = {static_cast<char>(machine & 0xFF), static_cast<char>(machine >> 8)};
    file.write(bytes, sizeof bytes);
}

InstallResult Install(const std::string& program, const std::string& parameters) {
    InstallPlan plan;
    plan.start = ProgramStart{program, parameters};
    return ExecuteInstallPlan(plan, SystemInstallOperations([] { return std::string(); }));
}

class UnrunnableProgramTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        if (!test::WineInstalled()) {
            GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): Windows "
                            "programs that Wine refuses are not tested";
        }
    }
    test::ScopedEnv prefix_{"WINEPREFIX", sandbox.path("prefix")};
    test::ScopedEnv quiet_{"WINEDEBUG", "-all"};
    test::ScopedEnv noExtras_{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
};

// Wine refuses to create the process (CreateProcess fails under the launcher, with
// ERROR_BAD_EXE_FORMAT for an ARM64 program on an x64 Wine).
TEST_F(UnrunnableProgramTest, AProgramForAnotherProcessorFailsAndSaysWhichOne) {
    const std::string program = sandbox.path("dl dir/arm64.exe");
    fs::create_directories(sandbox.path("dl dir"));
    fs::copy_file(test::BesideTheTests("exit_with.exe"), program);
    SetMachine(program, 0xAA64);

    const platform::ProgramEnd end = platform::startProgramWithin(program, "0", {});
    EXPECT_FALSE(end.exitCode);
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.startProblem,
              "Es un programa para ARM64, que el Wine de este equipo no ejecuta.");

    const InstallResult result = Install(program, "0");
    EXPECT_EQ(result.status, JobStatus::Failed);
    EXPECT_FALSE(result.exitCode);
    EXPECT_EQ(result.note, std::string(kCouldNotStart) + end.startProblem);
}

// NSIS builds 32-bit installers unless told otherwise. Where Wine runs them, this one
// installs; where it runs none (no wine32, or a system that runs no 32-bit programs), it
// fails with the reason, and nothing is installed either way without the program's work.
TEST_F(UnrunnableProgramTest, A32BitInstallerRunsOrFailsWithTheReasonNeverSucceedsEmpty) {
    if (const std::string missing = test::MissingTools({"makensis"}); !missing.empty()) {
        GTEST_SKIP() << missing << ": the 32-bit NSIS installer is not tested";
    }
    const test::NsisInstaller installer{"QuenvoNsis32", false};
    const std::string program = sandbox.path("dl dir/QuenvoNsis32.exe");
    fs::create_directories(sandbox.path("dl dir"));
    std::string problem;
    ASSERT_TRUE(test::BuildNsisInstaller(installer, program, problem)) << problem;

    const InstallResult result = Install(program, "/S");
    const bool installed =
        fs::exists(test::NsisProgramFolder(sandbox.path("prefix"), installer) + "/datos/datos.txt");
    if (test::WineRuns32BitPrograms()) {
        EXPECT_EQ(result.status, JobStatus::Succeeded) << result.note;
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_TRUE(installed);
        EXPECT_TRUE(test::NsisUninstallEntryPresent(sandbox.path("prefix"), installer));
    } else {
        EXPECT_EQ(result.status, JobStatus::Failed);
        EXPECT_FALSE(result.exitCode);
        EXPECT_EQ(result.note,
                  std::string(kCouldNotStart) +
                      "Es un programa de 32 bits y el Wine de este equipo no ejecuta programas "
                      "de 32 bits (falta su parte de 32 bits, el paquete wine32, o el sistema no "
                      "admite programas de 32 bits).");
        EXPECT_FALSE(installed);
    }
}

// A Wine whose loader cannot run here may end with 0 having run nothing, not even the
// launcher that reports the program's exit code: that is a start failure, never a success.
TEST(UnrunnableProgramLaunchTest, AWineThatRunsNothingAndEndsWith0IsAFailedStart) {
    const test::Sandbox sandbox;
    const test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const std::string program = sandbox.path("dl dir/setup.exe");
    fs::create_directories(sandbox.path("dl dir"));
    fs::copy_file(test::BesideTheTests("exit_with.exe"), program);
    // Stand-ins on PATH for Wine and its server that start nothing and end with 0.
    for (const char* name : {"wine", "wineserver"}) {
        const std::string stand = sandbox.write(std::string("bin/") + name, "#!/bin/sh\nexit 0\n");
        chmod(stand.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    const test::ScopedEnv nothing{"PATH", sandbox.path("bin") + ":" + (path ? path : "")};

    const InstallResult result = Install(program, "0");
    EXPECT_EQ(result.status, JobStatus::Failed);
    EXPECT_FALSE(result.exitCode);
    EXPECT_EQ(result.note, "No se pudo iniciar el programa de instalación.");
}

} // namespace
} // namespace quenvo::install
