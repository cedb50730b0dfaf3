#include "common/delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace quenvo {

namespace {

// Sends one signal when the program starts ending, so that waits stop at once.
class Lifetime : public QObject {
    Q_OBJECT
  public:
    static Lifetime& instance() {
        static Lifetime lifetime;
        return lifetime;
    }
    bool terminating = false;
  signals:
    void terminated();
};

} // namespace

void Delay(std::uint32_t milliseconds) {
    Lifetime& lifetime = Lifetime::instance();
    if (lifetime.terminating) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early; the wait must last its full time.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&lifetime, &Lifetime::terminated, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(milliseconds));
    loop.exec();
}

bool ApplicationTerminating() {
    return Lifetime::instance().terminating;
}

void TerminateApplication() {
    Lifetime& lifetime = Lifetime::instance();
    if (lifetime.terminating) {
        return;
    }
    lifetime.terminating = true;
    emit lifetime.terminated();
    QCoreApplication::quit();
}

void ResetApplicationTerminationForTesting() {
    Lifetime::instance().terminating = false;
}

} // namespace quenvo

#include "delay.moc"
