// The progress that a window's taskbar button shows: on Windows through the shell's
// ITaskbarList3, elsewhere nothing (the calls succeed and do nothing). Made, used and
// destroyed on the thread that owns the window (the GUI thread), which it joins to a
// single-threaded COM apartment when it has none.
#pragma once

#include <cstdint>
#include <memory>

namespace quenvo::platform {

class TaskbarProgress {
  public:
    TaskbarProgress();
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // `window` is a top-level window's native handle (an HWND). Each call returns the
    // system's result: 0 (S_OK) when it succeeded. The shell's object is made at the first
    // call; a call that fails (a taskbar button not yet made) leaves the next one to try.
    // The button shows `done` of `total` in its normal colour.
    long showProgress(std::uintptr_t window, std::uint64_t done, std::uint64_t total);
    // The button shows no progress.
    long clearProgress(std::uintptr_t window);

  private:
    struct Shell;
    std::unique_ptr<Shell> shell_;
};

} // namespace quenvo::platform
