/*
 * Implements Delay as a nested event loop that ends when a single-shot timer fires or when the
 * current run emits terminated. The run's ending state is read and set through
 * ApplicationLifetime::current(), with a plain quit when no run exists.
 */
#include "common/delay.h"

#include "common/application_lifetime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace quenvo {

void Delay(std::uint32_t milliseconds) {
    ApplicationLifetime* lifetime = ApplicationLifetime::current();
    // Once the run is ending, the wait returns at once, so no new loop holds up the shutdown.
    if (lifetime != nullptr && lifetime->terminating()) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early; the wait must last its full time.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (lifetime != nullptr) {
        // Connecting terminated means terminate() wakes this wait early as well.
        QObject::connect(lifetime, &ApplicationLifetime::terminated, &loop, &QEventLoop::quit);
    }
    timer.start(static_cast<int>(milliseconds));
    loop.exec();
}

bool ApplicationTerminating() {
    const ApplicationLifetime* lifetime = ApplicationLifetime::current();
    return lifetime != nullptr && lifetime->terminating();
}

void TerminateApplication() {
    if (ApplicationLifetime* lifetime = ApplicationLifetime::current()) {
        lifetime->terminate();
    } else {
        // Without a run there is no ending flag to set, so only the event loop is asked to quit.
        QCoreApplication::quit();
    }
}

} // namespace quenvo
