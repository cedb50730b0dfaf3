// A host program that leaves a child at work and exits is done, for a wait on all its
// processes, only when the child is; the time limit counts to the child's end too.
#include "platform/process.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ProcessTreeWaitTest, AHostProgramsLeftChildIsWaitedFor) {
    const test::Sandbox sandbox;
    const std::string done = sandbox.path("done");
    // The child leaves the process's standard streams, as a detached worker does.
    const std::string program =
        sandbox.write("leave_child.sh", "#!/bin/sh\n"
                                        "(sleep 2; echo ok > \"$1\") </dev/null >/dev/null 2>&1 &\n"
                                        "exit 5\n");

    const auto start = std::chrono::steady_clock::now();
    const ProgramEnd whole = startProgramWithin(program, done, 60s, WaitFor::AllProcesses);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(whole.timedOut);
    EXPECT_EQ(whole.exitCode, std::optional<int>(5));
    EXPECT_TRUE(fs::exists(done));

    // Waited for alone, the program returns while its child still works.
    fs::remove(done);
    const ProgramEnd first = startProgramWithin(program, done, 60s, WaitFor::Program);
    EXPECT_EQ(first.exitCode, std::optional<int>(5));
    EXPECT_FALSE(fs::exists(done));

    // A limit shorter than the child's work ends the child with the rest.
    std::this_thread::sleep_for(3s);
    fs::remove(done);
    const ProgramEnd cut = startProgramWithin(program, done, 1s, WaitFor::AllProcesses);
    EXPECT_TRUE(cut.timedOut);
    EXPECT_FALSE(cut.exitCode);
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(fs::exists(done));
}

} // namespace
} // namespace quenvo::platform
