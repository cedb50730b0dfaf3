#include "common/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quenvo {

namespace {

struct PendingCall {
    std::function<void()> Call;
    bool Started = false;
    bool Done = false;
};

// Never destroyed: workers may still return from a wait while the process exits.
struct Bridge {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Shutdown = false;
};

Bridge& bridge() {
    static auto* instance = new Bridge;
    return *instance;
}

} // namespace

bool RunOnGuiThread(const std::function<void()>& call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        call();
        return true;
    }
    Bridge& state = bridge();
    auto pending = std::make_shared<PendingCall>();
    pending->Call = call;
    {
        const std::lock_guard lock(state.Mutex);
        if (state.Shutdown || application == nullptr) {
            return false;
        }
        // Posted under the lock, so ShutdownGuiCalls sees either this call queued or
        // the flag set before it.
        QMetaObject::invokeMethod(
            application,
            [pending] {
                Bridge& served = bridge();
                {
                    const std::lock_guard guard(served.Mutex);
                    if (served.Shutdown) {
                        return;
                    }
                    pending->Started = true;
                }
                pending->Call();
                {
                    const std::lock_guard guard(served.Mutex);
                    pending->Done = true;
                }
                served.Changed.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(state.Mutex);
    // A call that has begun is always waited for: its handler may still use the worker.
    state.Changed.wait(lock,
                       [&] { return pending->Done || (state.Shutdown && !pending->Started); });
    return pending->Done;
}

void ShutdownGuiCalls() {
    Bridge& state = bridge();
    {
        const std::lock_guard lock(state.Mutex);
        state.Shutdown = true;
    }
    state.Changed.notify_all();
}

void ResetGuiCallsForTesting() {
    Bridge& state = bridge();
    const std::lock_guard lock(state.Mutex);
    state.Shutdown = false;
}

} // namespace quenvo
