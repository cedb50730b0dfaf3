/*
 * Lets other threads hand calls to the thread that built the object and block until that thread
 * has run them. call queues a shared Pending record and waits. runUntil, on the owner's thread,
 * pops records, runs them and marks them finished. release marks the queued records finished
 * without running them, so their callers get false. One mutex and one condition variable serve
 * both directions, which is why every wake-up is notify_all.
 */
#include "core/common/owner_calls.h"

namespace quenvo {

OwnerCalls::OwnerCalls() : owner_(std::this_thread::get_id()) {}

bool OwnerCalls::call(const std::function<void()>& work) {
    if (std::this_thread::get_id() == owner_) {
        work();
        return true;
    }
    // Shared so that the record outlives its removal from the queue; the pointer to work stays
    // valid because this caller waits until finished.
    auto pending = std::make_shared<Pending>();
    pending->work = &work;
    std::unique_lock lock(mutex_);
    if (released_) {
        return false;
    }
    waiting_.push_back(pending);
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending->finished; });
    return pending->ran;
}

void OwnerCalls::runUntil(const std::function<bool()>& done, std::chrono::milliseconds poll) {
    while (!done()) {
        std::shared_ptr<Pending> next;
        {
            std::unique_lock lock(mutex_);
            if (waiting_.empty()) {
                changed_.wait_for(lock, poll, [&] { return !waiting_.empty(); });
            }
            // Still empty after the poll: loop back so that done is asked again.
            if (waiting_.empty()) {
                continue;
            }
            next = waiting_.front();
            waiting_.pop_front();
        }
        // Without the lock: the call may hand further calls to this queue's owner, itself.
        // A call that throws still lets its caller go before the exception travels on.
        try {
            (*next->work)();
        } catch (...) {
            finish(*next, false);
            throw;
        }
        finish(*next, true);
    }
}

void OwnerCalls::finish(Pending& pending, bool ran) {
    {
        const std::lock_guard lock(mutex_);
        pending.ran = ran;
        pending.finished = true;
    }
    changed_.notify_all();
}

void OwnerCalls::release() {
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        for (const std::shared_ptr<Pending>& pending : waiting_) {
            pending->finished = true;
        }
        waiting_.clear();
    }
    changed_.notify_all();
}

} // namespace quenvo
