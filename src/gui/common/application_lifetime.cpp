#include "common/application_lifetime.h"

#include <QCoreApplication>
#include <mutex>

namespace quenvo {

namespace {

// The newest run, read by worker threads through currentGuiCalls: written only by a run's
// own construction and destruction, under the lock.
std::mutex newestLock;
ApplicationLifetime* newest = nullptr;

} // namespace

ApplicationLifetime::ApplicationLifetime() {
    const std::lock_guard lock(newestLock);
    previous_ = newest;
    newest = this;
}

ApplicationLifetime::~ApplicationLifetime() {
    guiCalls_->close();
    const std::lock_guard lock(newestLock);
    // Runs end newest first; one that ends out of turn only leaves the chain.
    if (newest == this) {
        newest = previous_;
        return;
    }
    for (ApplicationLifetime* later = newest; later != nullptr; later = later->previous_) {
        if (later->previous_ == this) {
            later->previous_ = previous_;
            break;
        }
    }
}

ApplicationLifetime* ApplicationLifetime::current() {
    const std::lock_guard lock(newestLock);
    return newest;
}

std::shared_ptr<GuiCallGate> ApplicationLifetime::currentGuiCalls() {
    const std::lock_guard lock(newestLock);
    return newest != nullptr ? newest->guiCalls_ : nullptr;
}

void ApplicationLifetime::terminate() {
    if (terminating_) {
        return;
    }
    terminating_ = true;
    emit terminated();
    QCoreApplication::quit();
}

} // namespace quenvo
