// Windows programs started under the real Wine: the store reads their whole 32-bit exit
// code (Wine's own exit status keeps only its low 8 bits) and classifies it. The programs
// are real Windows programs built with mingw; the failing package is handed to the real
// msiexec.
#include "core/install/install_executor.h"
#include "platform/process.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

// One prefix for the whole table: making one takes Wine most of the test's time.
TEST(WineExitCodeTest, TheWholeCodeDecidesAndBusyProgramsStartAgain) {
    if (!test::WineInstalled()) {
        GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): the exit codes "
                        "of Windows programs under Wine are not tested";
    }
    const test::Sandbox sandbox;
    const test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const test::ScopedEnv quiet{"WINEDEBUG", "-all"};
    const test::ScopedEnv noExtras{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
    const test::ScopedEnv record{"QUENVO_EXIT_RECORD", std::nullopt};
    const std::string program = sandbox.path("dl dir/exit_with.exe");
    fs::create_directories(sandbox.path("dl dir"));
    fs::copy_file(test::BesideTheTests("exit_with.exe"), program);

    // 3010 arrives as 194 through Wine's own status, 1603 as 67 and 1618 as 82.
    for (const int code : {0, 3010, 1603, 1618}) {
        EXPECT_EQ(platform::startProgramAndWait(program, std::to_string(code)), code);
    }

    // The parameter text reaches the program unchanged, through no command interpreter.
    const std::string starts = sandbox.path("starts.txt");
    const test::ScopedEnv recording{"QUENVO_EXIT_RECORD", "Z:" + starts};
    const std::string parameters = "1641 /S \"/D=C:\\Program Files\\X\" a\\\\\"b c\" & echo x";
    EXPECT_EQ(platform::startProgramAndWait(program, parameters), 1641);
    std::string windowsProgram = "Z:" + program;
    for (char& c : windowsProgram) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(test::ReadFile(starts), "\"" + windowsProgram + "\" " + parameters + "\n");
    fs::remove(starts);

    const InstallFolders folders{sandbox.path("dl dir") + "/", sandbox.path("portables") + "/",
                                 '/'};
    const auto install = [&](const InstallJobFields& job) {
        const auto plan = PlanInstall(job, folders);
        EXPECT_TRUE(plan && plan->start);
        BusyRetry noWait{std::chrono::milliseconds(0), 3, [](std::chrono::milliseconds) {}};
        return ExecuteInstallPlan(*plan, SystemInstallOperations([] { return std::string(); }), {},
                                  noWait);
    };
    {
        // Busy twice, then free: the third start installs.
        const test::ScopedEnv busy{"QUENVO_EXIT_BUSY_STARTS", "2"};
        const InstallResult result = install({"exit_with.exe", "1", "0"});
        EXPECT_EQ(result.status, JobStatus::Succeeded);
        EXPECT_EQ(result.starts, 3);
        fs::remove(starts);
    }
    {
        // Busy every time: three starts, then an error that says so.
        const test::ScopedEnv busy{"QUENVO_EXIT_BUSY_STARTS", "9"};
        const InstallResult result = install({"exit_with.exe", "1", "0"});
        EXPECT_EQ(result.status, JobStatus::Failed);
        EXPECT_EQ(result.starts, 3);
        EXPECT_EQ(result.exitCode, 1618u);
    }
    const InstallResult restart = install({"exit_with.exe", "1", "3010"});
    EXPECT_EQ(restart.status, JobStatus::Succeeded);
    EXPECT_TRUE(restart.restartPending);

    // A package whose launch condition is never met: the real msiexec fails with 1603.
    const std::string failingPackage = test::BesideTheTests("quenvo_fallida.msi");
    if (!fs::exists(failingPackage)) {
        GTEST_SKIP() << "wixl was not installed when the tests were built: the failing Windows "
                        "Installer package is not tested";
    }
    fs::copy_file(failingPackage, sandbox.path("dl dir/quenvo fallida.msi"));
    const InstallResult failed = install({"quenvo fallida.msi", "2", ""});
    EXPECT_EQ(failed.status, JobStatus::Failed);
    EXPECT_EQ(failed.exitCode, 1603u);
    EXPECT_EQ(failed.note,
              "El instalador terminó con el código 1603: error grave durante la instalación.");
}

} // namespace
} // namespace quenvo::install
