// One run of the store inside its QApplication: whether the program is ending, and the gate
// through which worker threads hand calls to the GUI thread. The program's main makes one
// right after its QApplication, as Qt's own application object is made, and keeps it until
// the event loop has ended; a test that runs a store makes one of its own. While several
// live, the newest is the run that Delay, the termination and RunOnGuiThread serve, so each
// test begins with a run that is not ending and whose workers are its own.
// Made, used and destroyed on the GUI thread, newest first; only currentGuiCalls is for any
// thread.
#pragma once

#include "common/gui_thread.h"

#include <QObject>
#include <memory>

namespace quenvo {

class ApplicationLifetime : public QObject {
    Q_OBJECT
  public:
    ApplicationLifetime();
    // Lets go every worker still waiting on this run's gate; the run before it is current
    // again.
    ~ApplicationLifetime() override;
    ApplicationLifetime(const ApplicationLifetime&) = delete;
    ApplicationLifetime& operator=(const ApplicationLifetime&) = delete;

    // The newest run alive; null when the program made none.
    static ApplicationLifetime* current();
    // The gate of the newest run, for a worker thread about to wait on it; null without one.
    static std::shared_ptr<GuiCallGate> currentGuiCalls();

    // True once the main window has closed and the program is ending.
    bool terminating() const { return terminating_; }
    // Marks the run as ending once: wakes every Delay in progress and ends the event loop.
    void terminate();
    GuiCallGate& guiCalls() { return *guiCalls_; }

  signals:
    void terminated();

  private:
    ApplicationLifetime* previous_ = nullptr;
    bool terminating_ = false;
    std::shared_ptr<GuiCallGate> guiCalls_ = std::make_shared<GuiCallGate>();
};

} // namespace quenvo
