// Threads with a stack size of our choosing. Any thread may start one; the body runs on
// the new thread, which nobody joins: the body must free what it owns before it returns.
#pragma once

#include <cstddef>
#include <functional>

namespace quenvo::platform {

// The stack of download workers and of the installation runner.
inline constexpr std::size_t kWorkerStackSize = 4 * 1024 * 1024;

// Starts `body` on a new detached thread with a stack of `stackSize` bytes. Throws
// std::system_error when the system cannot make the thread; `body` has not run then.
void startThread(std::function<void()> body, std::size_t stackSize);

} // namespace quenvo::platform
