// Threads with a stack size of our choosing, on Windows.
#include "platform/thread.h"

#include <windows.h>

#include <future>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

struct ThreadFacts {
    DWORD threadId = 0;
    ULONG_PTR stackBytes = 0;
};

ThreadFacts runOnNewThread(std::size_t stackSize) {
    std::promise<ThreadFacts> done;
    std::future<ThreadFacts> facts = done.get_future();
    platform::startThread(
        [&done] {
            ULONG_PTR low = 0;
            ULONG_PTR high = 0;
            GetCurrentThreadStackLimits(&low, &high);
            done.set_value({GetCurrentThreadId(), high - low});
        },
        stackSize);
    return facts.get();
}

TEST(ThreadWin32Test, TheBodyRunsOnAThreadWithTheStackAskedFor) {
    for (const std::size_t size : {platform::kWorkerStackSize, std::size_t{16} * 1024 * 1024}) {
        const ThreadFacts facts = runOnNewThread(size);
        EXPECT_NE(facts.threadId, GetCurrentThreadId());
        EXPECT_GE(facts.stackBytes, size);
        EXPECT_LT(facts.stackBytes, size + 1024 * 1024);
    }
}

TEST(ThreadWin32Test, TheBodyIsFreedOnItsThread) {
    auto owned = std::make_shared<int>(1);
    std::promise<void> done;
    platform::startThread([keep = owned, &done] { done.set_value(); }, platform::kWorkerStackSize);
    done.get_future().wait();
    // The body goes once it has returned; give the thread a moment to get there.
    for (int i = 0; i < 200 && owned.use_count() > 1; ++i) {
        Sleep(5);
    }
    EXPECT_EQ(owned.use_count(), 1);
}

} // namespace
} // namespace quenvo
