// Waiting on the GUI thread while windows keep painting and answering. The program's state
// of ending belongs to the current ApplicationLifetime (common/application_lifetime.h).
#pragma once

#include <cstdint>

namespace quenvo {

// Processes window events for `milliseconds`, ending early when the application is
// terminating. Handlers of any window may run inside the wait.
void Delay(std::uint32_t milliseconds);

// True once the main window has closed and the program is ending.
bool ApplicationTerminating();
// Marks the program as ending and wakes every Delay in progress.
void TerminateApplication();

} // namespace quenvo
