// Exit codes on Windows itself: a real program's whole 32-bit code, the busy code that
// starts it again, and a Windows Installer package that the real msiexec fails.
#include "core/install/install_executor.h"
#include "platform/process.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

// Builds the path of a helper program that sits in the same folder as the running test program.
// The wstring is cut to the length GetModuleFileNameW returned, so the zeros left in the buffer do
// not end up in the path.
std::string besideTheTests(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return (fs::path(std::wstring(path, length)).parent_path() / name).string();
}

// Plans the job and runs the plan with the real system operations. The plan must have a program to
// start; otherwise the EXPECT fails and the dereference below has nothing to run.
InstallResult install(const InstallJobFields& job, const InstallFolders& folders) {
    const auto plan = PlanInstall(job, folders);
    EXPECT_TRUE(plan && plan->start);
    // Zero delay and a waiting function that does nothing, so busy starts are retried at once. The
    // limit of 3 starts is the `starts` count both jobs below end with.
    const BusyRetry noWait{std::chrono::milliseconds(0), 3, [](std::chrono::milliseconds) {}};
    return ExecuteInstallPlan(*plan, SystemInstallOperations([] { return std::string(); }), {},
                              noWait);
}

TEST(ExitCodeWin32Test, TheWholeCodeDecidesAndBusyProgramsStartAgain) {
    const test::Sandbox sandbox;
    const std::string folder = sandbox.path("dl dir") + "\\";
    fs::create_directories(folder);
    fs::copy_file(besideTheTests(L"quenvo_win_exit_with.exe"), folder + "exit_with.exe");
    // The helper ends with the code given as its argument. The largest code has its top bit set,
    // so the cast to int makes it negative, and only the full 32 bits compare equal.
    for (const unsigned code : {0U, 3010U, 1603U, 1618U, 0xC0000005U}) {
        EXPECT_EQ(platform::startProgramAndWait(folder + "exit_with.exe", std::to_string(code)),
                  static_cast<int>(code));
    }

    const InstallFolders folders{folder, sandbox.path("portables") + "\\", '\\'};
    // Both variables are inherited by the helper. With two busy starts, the third start reaches
    // the job's own 3010 and succeeds with a restart pending. With 99, every one of the 3 allowed
    // starts is busy and the job fails.
    SetEnvironmentVariableW(L"QUENVO_EXIT_RECORD",
                            platform::win32::widen(sandbox.path("starts.txt")).c_str());
    SetEnvironmentVariableW(L"QUENVO_EXIT_BUSY_STARTS", L"2");
    const InstallResult freed = install({"exit_with.exe", "1", "3010"}, folders);
    SetEnvironmentVariableW(L"QUENVO_EXIT_BUSY_STARTS", L"99");
    const InstallResult busy = install({"exit_with.exe", "1", "0"}, folders);
    // Passing nullptr removes the variables, so programs started later do not see them.
    SetEnvironmentVariableW(L"QUENVO_EXIT_RECORD", nullptr);
    SetEnvironmentVariableW(L"QUENVO_EXIT_BUSY_STARTS", nullptr);
    EXPECT_EQ(freed.status, JobStatus::Succeeded);
    EXPECT_EQ(freed.starts, 3);
    EXPECT_TRUE(freed.restartPending);
    EXPECT_EQ(busy.status, JobStatus::Failed);
    EXPECT_EQ(busy.starts, 3);

    // QUENVO_WIN_FAILING_MSI: a package inside "<artifacts>dl dir\" whose launch condition
    // is never met.
    const std::string failing = test::Environment(L"QUENVO_WIN_FAILING_MSI");
    if (failing.empty() || test::ArtifactsFolder().empty()) {
        GTEST_SKIP() << "QUENVO_WIN_FAILING_MSI is not set";
    }
    const InstallFolders artifacts{test::ArtifactsFolder() + "dl dir\\",
                                   test::ArtifactsFolder() + "portables\\", '\\'};
    // A kind "2" job run by msiexec. The test expects it to fail with exit code 1603.
    const InstallResult failed = install({failing, "2", ""}, artifacts);
    EXPECT_EQ(failed.status, JobStatus::Failed);
    EXPECT_EQ(failed.exitCode, 1603U);
}

} // namespace
} // namespace quenvo::install
