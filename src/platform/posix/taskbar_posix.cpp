#include "platform/taskbar.h"

namespace quenvo::platform {

// The desktops of Linux have no common taskbar progress that a Wine prefix's store would
// own; the window's own bar is all there is.
struct TaskbarProgress::Shell {};

TaskbarProgress::TaskbarProgress() = default;
TaskbarProgress::~TaskbarProgress() = default;

long TaskbarProgress::showProgress(std::uintptr_t, std::uint64_t, std::uint64_t) {
    return 0;
}

long TaskbarProgress::clearProgress(std::uintptr_t) {
    return 0;
}

} // namespace quenvo::platform
