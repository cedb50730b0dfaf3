/*
 * Tracks live download workers as a set of pointers guarded by one mutex. Workers are added when
 * made and removed as they free themselves. WithLiveWorker holds the lock while its action runs,
 * so removal and cleanup wait until that action has finished. Each removal wakes everyone waiting
 * for the set to empty.
 */
#include "core/download/worker_registry.h"

#include <condition_variable>
#include <mutex>
#include <unordered_set>

namespace quenvo {

namespace {

// Never destroyed: workers may still end while the process runs its exit handlers.
struct Registry {
    std::mutex Mutex;
    std::condition_variable Ended;
    std::unordered_set<const TDownload*> Live;
};

Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

} // namespace

void RegisterWorker(const TDownload* worker) {
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    live.Live.insert(worker);
}

void UnregisterWorker(const TDownload* worker, const std::function<void()>& whileLocked) {
    Registry& live = registry();
    {
        const std::lock_guard lock(live.Mutex);
        live.Live.erase(worker);
        if (whileLocked) {
            whileLocked();
        }
    }
    // Notified after the lock is released; each waiter re-checks emptiness itself, so waking all
    // of them loses nothing.
    live.Ended.notify_all();
}

bool WithLiveWorker(const TDownload* worker, const std::function<void()>& action) {
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    if (live.Live.count(worker) == 0) {
        return false;
    }
    action();
    return true;
}

std::size_t LiveWorkerCount() {
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    return live.Live.size();
}

bool WaitUntilNoWorkerLive(std::chrono::milliseconds timeout) {
    Registry& live = registry();
    std::unique_lock lock(live.Mutex);
    // The predicate form absorbs spurious wakeups, and on timeout returns whether the set happens
    // to be empty then.
    return live.Ended.wait_for(lock, timeout, [&live] { return live.Live.empty(); });
}

} // namespace quenvo
