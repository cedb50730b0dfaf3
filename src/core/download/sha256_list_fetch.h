// The hash list of one download run, fetched once on a thread of its own so that
// neither the GUI thread nor the first worker waits for it.
// Threads: the owner starts it and may Cancel it from any thread; workers call Wait on
// their own threads. The object ends its thread in its destructor, which runs wherever
// the last reference goes (never on its own thread, which holds none).
#pragma once

#include "core/catalogue/catalogue_fetch.h"
#include "core/download/sha256_list.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quenvo {

class Sha256ListFetch {
  public:
    // Starts fetching `url` with the catalogue's TLS settings and `limits`. A list that
    // is missing (any status but 200), unreachable or too large counts as an empty one.
    static std::shared_ptr<Sha256ListFetch> Start(std::string url, FetchLimits limits = {});
    // A list that has already been had and verified against the catalogue's signed index:
    // no thread, no fetch, and it is mandatory: a file it does not name is refused.
    static std::shared_ptr<Sha256ListFetch> Verified(Sha256List list);
    ~Sha256ListFetch();
    Sha256ListFetch(const Sha256ListFetch&) = delete;
    Sha256ListFetch& operator=(const Sha256ListFetch&) = delete;

    // Waits until the list has arrived (or failed, giving an empty list); nullptr when
    // `stop` turned true first. `stop` is asked a few times a second.
    const Sha256List* Wait(const std::function<bool()>& stop) const;
    // The list when it has arrived, else nullptr; never waits.
    const Sha256List* Arrived() const;
    // Ends the fetch early; waiters then get an empty list.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }
    // Set for a verified list: downloads it does not name are refused.
    bool Mandatory() const { return mandatory_; }

    // The largest list that is read; a catalogue's sums take a small part of it.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

  private:
    Sha256ListFetch(std::string url, FetchLimits limits);
    void Run();
    // The request itself, on the fetch's thread; throws only what nobody expects.
    Sha256List Fetch();

    const std::string url_;
    const FetchLimits limits_;
    bool mandatory_ = false;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    bool done_ = false;
    Sha256List list_;
    std::thread thread_;
};

} // namespace quenvo
