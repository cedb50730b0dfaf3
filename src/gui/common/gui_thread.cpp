#include "common/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quenvo {

namespace {

struct PendingCall {
    std::function<void()> Call;
    bool Started = false;
    bool Done = false;
    // The bridge's generation when the call was posted.
    std::uint64_t Generation = 0;
};

// Never destroyed: workers may still return from a wait while the process exits.
struct Bridge {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Shutdown = false;
    // Raised when a test lets calls through again: a call posted before, whose worker has
    // been let go and is gone, must not run in the next test's event loop.
    std::uint64_t Generation = 0;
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
        pending->Generation = state.Generation;
        // Posted under the lock, so ShutdownGuiCalls sees either this call queued or
        // the flag set before it.
        QMetaObject::invokeMethod(
            application,
            [pending] {
                Bridge& served = bridge();
                {
                    const std::lock_guard guard(served.Mutex);
                    if (served.Shutdown || pending->Generation != served.Generation) {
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
    state.Changed.wait(lock, [&] {
        const bool dropped = state.Shutdown || pending->Generation != state.Generation;
        return pending->Done || (dropped && !pending->Started);
    });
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
    ++state.Generation;
    state.Changed.notify_all();
}

} // namespace quenvo
