#include "common/gui_thread.h"

#include "common/application_lifetime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <memory>

namespace quenvo {

namespace {

struct PendingCall {
    std::function<void()> Call;
    bool Started = false;
    bool Done = false;
};

} // namespace

bool GuiCallGate::run(const std::function<void()>& call) {
    QCoreApplication* application = QCoreApplication::instance();
    auto pending = std::make_shared<PendingCall>();
    pending->Call = call;
    {
        const std::lock_guard lock(mutex_);
        if (closed_ || application == nullptr) {
            return false;
        }
        // Posted under the lock, so close sees either this call queued or the gate closed
        // before it.
        QMetaObject::invokeMethod(
            application,
            // The posted call keeps its gate: once the run has ended, its worker may be gone
            // and the call must not run, also not in a later run's event loop.
            [gate = shared_from_this(), pending] {
                {
                    const std::lock_guard guard(gate->mutex_);
                    if (gate->closed_) {
                        return;
                    }
                    pending->Started = true;
                }
                pending->Call();
                {
                    const std::lock_guard guard(gate->mutex_);
                    pending->Done = true;
                }
                gate->changed_.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(mutex_);
    // A call that has begun is always waited for: its handler may still use the worker.
    changed_.wait(lock, [&] { return pending->Done || (closed_ && !pending->Started); });
    return pending->Done;
}

void GuiCallGate::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool RunOnGuiThread(const std::function<void()>& call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        call();
        return true;
    }
    const std::shared_ptr<GuiCallGate> gate = ApplicationLifetime::currentGuiCalls();
    return gate != nullptr && gate->run(call);
}

void ShutdownGuiCalls() {
    if (ApplicationLifetime* lifetime = ApplicationLifetime::current()) {
        lifetime->guiCalls().close();
    }
}

} // namespace quenvo
