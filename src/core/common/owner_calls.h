// Calls that other threads hand to one owner thread, for a host without a GUI event loop:
// a worker's call waits until the owner has run it, as the window's RunOnGuiThread does.
// Threads: `call` from any thread (on the owner's own thread it runs at once); the rest
// on the owner's thread only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quenvo {

class OwnerCalls {
  public:
    // The calling thread becomes the owner.
    OwnerCalls();

    // Runs `work` on the owner's thread and returns once it has run; false when the owner
    // took no more calls (release) and `work` did not run.
    bool call(const std::function<void()>& work);
    // Runs the waiting calls, and those that arrive meanwhile, until `done` is true; `done`
    // is asked after every call and at least every `poll`.
    void runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds poll = std::chrono::milliseconds(100));
    // Lets every waiting call go without running it; later calls return false at once.
    void release();

  private:
    struct Pending {
        const std::function<void()>* work = nullptr;
        bool finished = false;
        bool ran = false;
    };

    void finish(Pending& pending, bool ran);

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Pending>> waiting_;
    bool released_ = false;
};

} // namespace quenvo
