// One run of the program as an object: a test that makes its own starts from a run that is
// not ending, whatever the run before it did; ending a run wakes its waits and lets its
// waiting workers go, and a call they left behind never runs in a later run.
#include "common/application_lifetime.h"
#include "common/delay.h"
#include "common/gui_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace quenvo {
namespace {

TEST(ApplicationLifetimeTest, TheNewestRunServesAndTheOneBeforeItComesBack) {
    ApplicationLifetime ended;
    TerminateApplication();
    EXPECT_TRUE(ApplicationTerminating());
    {
        ApplicationLifetime next;
        EXPECT_EQ(ApplicationLifetime::current(), &next);
        EXPECT_FALSE(ApplicationTerminating());
        // A wait in the new run lasts its time, though the run before it is ending.
        QElapsedTimer clock;
        clock.start();
        Delay(200);
        EXPECT_GE(clock.elapsed(), 200);
    }
    EXPECT_EQ(ApplicationLifetime::current(), &ended);
    EXPECT_TRUE(ApplicationTerminating());
    QElapsedTimer clock;
    clock.start();
    Delay(5000);
    EXPECT_LT(clock.elapsed(), 1000) << "a wait in an ending run returns at once";
}

TEST(ApplicationLifetimeTest, TerminationEndsAWaitInProgress) {
    ApplicationLifetime run;
    QTimer::singleShot(100, [] { TerminateApplication(); });
    QElapsedTimer clock;
    clock.start();
    Delay(5000);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(run.terminating());
}

TEST(ApplicationLifetimeTest, AWorkersCallRunsOnTheGuiThread) {
    ApplicationLifetime run;
    std::atomic<bool> ranOnGuiThread{false};
    std::atomic<int> result{-1};
    std::thread worker([&] {
        result = RunOnGuiThread([&] {
            ranOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 5000);
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ranOnGuiThread);
}

TEST(ApplicationLifetimeTest, EndingARunLetsItsWaitingWorkerGoAndDropsItsCall) {
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread worker;
    {
        ApplicationLifetime run;
        // Taken here, as the worker would find it, so that it cannot miss this run.
        std::shared_ptr<GuiCallGate> gate = ApplicationLifetime::currentGuiCalls();
        worker = std::thread([&ran, &result, gate] { result = gate->run([&ran] { ran = true; }); });
        // The GUI thread serves nothing meanwhile: the call stays queued.
        QThread::msleep(100);
        EXPECT_EQ(result, -1) << "the worker waits for its call";
    }
    worker.join();
    EXPECT_EQ(result, 0);
    // The next run's event loop finds the call and leaves it.
    ApplicationLifetime next;
    QTest::qWait(100);
    EXPECT_FALSE(ran);
}

TEST(ApplicationLifetimeTest, ShutdownRefusesLaterCallsOfTheRunOnly) {
    ApplicationLifetime run;
    ShutdownGuiCalls();
    std::atomic<int> refused{-1};
    std::thread([&] { refused = RunOnGuiThread([] {}); }).join();
    EXPECT_EQ(refused, 0);
    ApplicationLifetime next;
    std::atomic<int> served{-1};
    std::thread worker([&] { served = RunOnGuiThread([] {}); });
    QTRY_VERIFY_WITH_TIMEOUT(served != -1, 5000);
    worker.join();
    EXPECT_EQ(served, 1);
}

} // namespace
} // namespace quenvo
