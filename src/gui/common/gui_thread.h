// Runs calls from worker threads on the GUI thread. A worker calls RunOnGuiThread and
// waits; the GUI thread runs the call from its event loop. Once the program starts ending,
// ShutdownGuiCalls releases every waiting worker without running its call, so that no
// worker waits on a GUI thread that will never serve it again. The calls go through the
// gate of the current ApplicationLifetime (common/application_lifetime.h).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quenvo {

// Runs `call` on the GUI thread and waits until it has run; on the GUI thread itself it
// runs at once. Returns false, without running `call`, after ShutdownGuiCalls, or when the
// program made no ApplicationLifetime.
bool RunOnGuiThread(const std::function<void()>& call);

// GUI thread only: drops the calls that have not started and every later one.
void ShutdownGuiCalls();

// The way of one run's worker threads to the GUI thread: open until the run ends, then
// closed for good. Workers call `run`; any thread may close it. Always held by a shared_ptr.
class GuiCallGate : public std::enable_shared_from_this<GuiCallGate> {
  public:
    // Posts `call` to the GUI thread and waits: true once it has run; false, without running
    // it, when the gate is or becomes closed before it starts.
    bool run(const std::function<void()>& call);
    // Lets go every worker whose call has not started; a call that has begun is waited for.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
};

} // namespace quenvo
