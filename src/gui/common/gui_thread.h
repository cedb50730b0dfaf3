// Runs calls from worker threads on the GUI thread. A worker calls RunOnGuiThread and
// waits; the GUI thread runs the call from its event loop. Once the program starts ending,
// ShutdownGuiCalls releases every waiting worker without running its call, so that no
// worker waits on a GUI thread that will never serve it again.
#pragma once

#include <functional>

namespace quenvo {

// Runs `call` on the GUI thread and waits until it has run; on the GUI thread itself it
// runs at once. Returns false, without running `call`, after ShutdownGuiCalls.
bool RunOnGuiThread(const std::function<void()>& call);

// GUI thread only: drops the calls that have not started and every later one.
void ShutdownGuiCalls();
// Tests run several store lifetimes in one process.
void ResetGuiCallsForTesting();

} // namespace quenvo
