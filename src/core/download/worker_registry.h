// The download workers that have not freed themselves yet, so that the owner can cancel a
// worker that may already be gone, count them, and wait for the last one. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace quenvo {

class TDownload;

void RegisterWorker(const TDownload* worker);
// Takes the worker out; `whileLocked` runs under the registry's lock first, so that nobody
// reaches what it frees through WithLiveWorker.
void UnregisterWorker(const TDownload* worker, const std::function<void()>& whileLocked);
// Runs `action` under the registry's lock when `worker` is still registered; false when it
// is not.
bool WithLiveWorker(const TDownload* worker, const std::function<void()>& action);
std::size_t LiveWorkerCount();
// True when none is left within `timeout`.
bool WaitUntilNoWorkerLive(std::chrono::milliseconds timeout);

} // namespace quenvo
