// One run at a time: a second taker finds the lock busy until the first gives it up, a
// waiting taker gets it then, and the holder may give it up on another thread. On POSIX
// systems the lock is a flock on a regular file inside the prefix, which an independent open
// file (as another process has) sees held; a FIFO or a folder in its place is refused at once.
#include "platform/run_lock.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

TEST_F(RunLockTest, AnythingButARegularFileInItsPlaceIsRefusedAtOnce) {
    std::filesystem::create_directories(sandbox.path("prefix"));
    const std::string name = sandbox.path("prefix/quenvo-run.lock");
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(name);
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(name);
        }
        // Opening a FIFO for reading waits for a writer that never comes: the attempt runs on
        // a thread of its own, left behind if it hangs, so that the test can tell.
        auto result = std::make_shared<std::promise<RunLockAttempt>>();
        std::future<RunLockAttempt> answer = result->get_future();
        std::thread([result] { result->set_value(tryTakeRunLock()); }).detach();
        ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << "the attempt hangs";
        const RunLockAttempt attempt = answer.get();
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.busy);
        EXPECT_NE(attempt.error.find("«" + name + "»"), std::string::npos) << attempt.error;
        if (std::string(kind) == "fifo") {
            EXPECT_EQ(attempt.error, "«" + name + "» no es un archivo normal");
        }
    }
}

#endif

} // namespace
} // namespace quenvo::platform
