// A setup program that never ends is ended at the installer's time limit, together with
// every process it started: a Windows program under the real Wine (in a job object, from
// inside the launcher) and a program the host runs directly (its process group).
#include "core/install/install_executor.h"
#include "platform/process.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The live processes whose program (their first argument) ends with `name`; zombies do not
// count, as nothing of them runs.
int RunningProcesses(const std::string& name) {
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string command = test::ReadFile(entry.path().string() + "/cmdline");
        const std::string program = command.substr(0, command.find('\0'));
        const std::string stat = test::ReadFile(entry.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        const bool zombie =
            close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
        if (!zombie && program.size() >= name.size() &&
            program.compare(program.size() - name.size(), name.size(), name) == 0) {
            ++found;
        }
    }
    return found;
}

// Waits until `count` processes of `name` run; false after 60 s.
bool WaitForProcesses(const std::string& name, int count) {
    for (int i = 0; i < 600; ++i) {
        if (RunningProcesses(name) >= count) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(InstallerTimeLimitTest, AWindowsSetupIsEndedWithItsChildAndGrandchild) {
    if (!test::WineInstalled()) {
        GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): the time limit "
                        "of Windows programs under Wine is not tested";
    }
    const test::Sandbox sandbox;
    const test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const test::ScopedEnv quiet{"WINEDEBUG", "-all"};
    const test::ScopedEnv noExtras{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
    const std::string program = sandbox.path("hang_tree.exe");
    fs::copy_file(test::BesideTheTests("hang_tree.exe"), program);

    // Ended through the plan, as the store ends it: the job's note and flag say so.
    auto ended = std::async(std::launch::async, [&] {
        InstallPlan plan;
        plan.start = ProgramStart{program, "2"};
        return ExecuteInstallPlan(plan, SystemInstallOperations([] { return std::string(); }, 4s));
    });
    // The setup, its child and its grandchild all ran.
    EXPECT_TRUE(WaitForProcesses("hang_tree.exe", 3));
    ASSERT_EQ(ended.wait_for(120s), std::future_status::ready);
    const InstallResult result = ended.get();
    EXPECT_EQ(result.status, JobStatus::Failed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.note, "El instalador no terminó en 4 s y se detuvo");
    EXPECT_FALSE(result.exitCode);
    EXPECT_EQ(RunningProcesses("hang_tree.exe"), 0);
}

TEST(InstallerTimeLimitTest, AHostProgramIsEndedWithItsProcessGroup) {
    const test::Sandbox sandbox;
    // A program and two children that would outlive it.
    const std::string program = sandbox.write("setup-hang.sh", "#!/bin/sh\n"
                                                               "sleep 1001 &\n"
                                                               "sleep 1002 &\n"
                                                               "wait\n");
    const auto start = std::chrono::steady_clock::now();
    const platform::ProgramEnd end = platform::startProgramWithin(program, "", 1s);
    EXPECT_TRUE(end.timedOut);
    EXPECT_EQ(end.stoppedAfter, 1s);
    EXPECT_FALSE(end.exitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    // Killed children may take a moment to be reaped by whoever adopted them.
    const auto alive = [](const std::string& started) {
        for (const auto& process : fs::directory_iterator("/proc")) {
            std::string command = test::ReadFile(process.path().string() + "/cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            if (command.starts_with(started)) {
                return true;
            }
        }
        return false;
    };
    for (const std::string started : {"sleep 1001", "sleep 1002"}) {
        for (int i = 0; i < 50 && alive(started); ++i) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_FALSE(alive(started)) << started;
    }

    // Within the limit, the program's own code counts.
    sandbox.write("quick.sh", "#!/bin/sh\nexit 7\n");
    const platform::ProgramEnd quick =
        platform::startProgramWithin(sandbox.path("quick.sh"), "", 60s);
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitCode, 7);
}

} // namespace
} // namespace quenvo::install
