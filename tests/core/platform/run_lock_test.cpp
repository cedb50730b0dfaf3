// One run at a time: a second taker finds the lock busy until the first gives it up, a
// waiting taker gets it then, and the holder may give it up on another thread. On POSIX
// systems the lock is a flock inside the prefix, which an independent open file (as another
// process has) sees held.
#include "platform/run_lock.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quenvo::platform {
namespace {

using namespace std::chrono_literals;

class RunLockTest : public test::SandboxTest {
  protected:
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(RunLockTest, ASecondRunFindsItBusyUntilTheFirstGivesItUp) {
    RunLockAttempt first = tryTakeRunLock();
    ASSERT_TRUE(first.lock) << first.error;
    EXPECT_FALSE(first.busy);

    const RunLockAttempt second = tryTakeRunLock();
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.busy);
    EXPECT_EQ(second.error, "");

    first.lock.reset();
    const RunLockAttempt third = tryTakeRunLock();
    EXPECT_TRUE(third.lock) << third.error;
}

TEST_F(RunLockTest, AWaitingRunTakesItWhenTheHolderGivesItUp) {
    RunLockAttempt first = tryTakeRunLock();
    ASSERT_TRUE(first.lock) << first.error;
    std::future<RunLockAttempt> waiting = std::async(std::launch::async, waitForRunLock);
    // Only a wrong lock could end the wait now; a slow machine merely proves less.
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    first.lock.reset();
    const RunLockAttempt second = waiting.get();
    EXPECT_TRUE(second.lock) << second.error;
}

TEST_F(RunLockTest, TheHolderMayGiveItUpOnAnotherThread) {
    RunLockAttempt taken = std::async(std::launch::async, tryTakeRunLock).get();
    ASSERT_TRUE(taken.lock) << taken.error;
    EXPECT_TRUE(tryTakeRunLock().busy);
    taken.lock.reset();
    EXPECT_TRUE(tryTakeRunLock().lock);
}

#ifndef _WIN32

TEST_F(RunLockTest, IsAFileInsideThePrefixMadeWithThePrefix) {
    EXPECT_EQ(runLockName(), sandbox.path("prefix") + "/quenvo-run.lock");
    ASSERT_FALSE(std::filesystem::exists(sandbox.path("prefix")));
    const RunLockAttempt attempt = tryTakeRunLock();
    ASSERT_TRUE(attempt.lock) << attempt.error;
    EXPECT_TRUE(std::filesystem::is_regular_file(sandbox.path("prefix/quenvo-run.lock")));
}

TEST_F(RunLockTest, AnotherOpenFileOfTheLockSeesItHeldAndHoldsItAgainstUs) {
    RunLockAttempt attempt = tryTakeRunLock();
    ASSERT_TRUE(attempt.lock) << attempt.error;
    // Another process opens the file on its own, as a flock is one per open file.
    const int other = open(runLockName().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    attempt.lock.reset();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(tryTakeRunLock().busy);
    close(other);
    EXPECT_TRUE(tryTakeRunLock().lock);
}

TEST_F(RunLockTest, ALinkPlantedInThePrefixIsNotFollowed) {
    std::filesystem::create_directories(sandbox.path("prefix"));
    std::filesystem::create_symlink(sandbox.path("elsewhere.lock"),
                                    sandbox.path("prefix/quenvo-run.lock"));
    const RunLockAttempt attempt = tryTakeRunLock();
    EXPECT_FALSE(attempt.lock);
    EXPECT_FALSE(attempt.busy);
    EXPECT_NE(attempt.error.find("quenvo-run.lock"), std::string::npos) << attempt.error;
    EXPECT_FALSE(std::filesystem::exists(sandbox.path("elsewhere.lock")));
}

#endif

} // namespace
} // namespace quenvo::platform
