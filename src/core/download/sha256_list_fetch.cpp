/*
 * Fetches one hash list on its own thread and hands it to any number of waiters. Run calls Fetch
 * and turns every failure into an empty list. It then publishes the list and done_ together under
 * the mutex and wakes the waiters. Wait and Arrived read only after done_ is set. Cancel is seen
 * by libcurl's progress callback, and Fetch checks it before parsing or logging.
 */
#include "core/download/sha256_list_fetch.h"

#include "core/common/failure_text.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/net/bounded_body.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "core/net/transfer_error_text.h"

#include <chrono>
#include <curl/curl.h>

namespace quenvo {

namespace {

// libcurl calls this while the transfer runs. Returning nonzero makes the transfer end with
// CURLE_ABORTED_BY_CALLBACK.
int stopCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Sha256ListFetch*>(user)->Cancelled() ? 1 : 0;
}

} // namespace

std::shared_ptr<Sha256ListFetch> Sha256ListFetch::Start(std::string url, FetchLimits limits) {
    std::shared_ptr<Sha256ListFetch> fetch(new Sha256ListFetch(std::move(url), limits));
    // The thread holds a raw pointer rather than a shared_ptr, so the object can die wherever its
    // last owner lets go, and the destructor joins the thread.
    fetch->thread_ = std::thread([raw = fetch.get()] { raw->Run(); });
    return fetch;
}

std::shared_ptr<Sha256ListFetch> Sha256ListFetch::Verified(Sha256List list) {
    // done_ is set at once, so Wait and Arrived return the list without blocking.
    std::shared_ptr<Sha256ListFetch> fetch(new Sha256ListFetch({}, {}));
    fetch->mandatory_ = true;
    fetch->list_ = std::move(list);
    fetch->done_ = true;
    return fetch;
}

Sha256ListFetch::Sha256ListFetch(std::string url, FetchLimits limits)
    : url_(std::move(url)), limits_(limits) {}

// Cancel comes before join, so a transfer in progress stops at its next progress callback instead
// of running to its end.
Sha256ListFetch::~Sha256ListFetch() {
    Cancel();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Sha256ListFetch::Cancel() {
    cancelled_.store(true);
}

const Sha256List* Sha256ListFetch::Wait(const std::function<bool()>& stop) const {
    std::unique_lock lock(mutex_);
    while (!done_) {
        if (stop && stop()) {
            return nullptr;
        }
        // The 100 ms timeout is what lets `stop` be asked while waiting. The notify in Run wakes
        // the wait sooner.
        arrived_.wait_for(lock, std::chrono::milliseconds(100));
    }
    return &list_;
}

const Sha256List* Sha256ListFetch::Arrived() const {
    const std::lock_guard lock(mutex_);
    return done_ ? &list_ : nullptr;
}

void Sha256ListFetch::Run() {
    Sha256List list;
    // Nothing may leave the thread body: an exception would end the whole program. A fetch
    // that fails in any way gives the empty list, as an unreachable one does.
    try {
        list = Fetch();
    } catch (...) {
        try {
            LogLine(Sha256ListFetchLine(url_, CurrentFailureText(), false));
        } catch (...) {
            // The line is lost; the waiters are not.
        }
    }
    {
        const std::lock_guard lock(mutex_);
        list_ = std::move(list);
        done_ = true;
    }
    // Notified after the lock is released. Each waiter rechecks done_ under the lock, so no
    // arrival is missed.
    arrived_.notify_all();
}

Sha256List Sha256ListFetch::Fetch() {
    Sha256List list;
    net::EnsureCurlInitialised();
    const net::CurlEasy handle = net::MakeCurlEasy();
    if (handle && !url_.empty()) {
        CURL* curl = handle.get();
        net::BoundedBody body{curl, kMaxBytes, {}, false};
        net::ApplyTransferDefaults(curl);
        net::ApplyStallLimits(curl, limits_.ConnectSeconds, limits_.StallSeconds);
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        // The connection is closed after this single request and not kept for reuse.
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::KeepBoundedBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopCheck);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Without this, libcurl never calls the progress callback and Cancel could not stop the
        // transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        long status = 0;
        const CURLcode result = curl_easy_perform(curl);
        std::string error;
        if (result != CURLE_OK) {
            error = net::TransferErrorText(result);
        } else if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
                   status != 200) {
            // For example, a 404 gives "código 404" and leaves the list empty.
            error = "código " + std::to_string(status);
        }
        // A cancelled fetch neither parses nor writes a log line, even if the body arrived.
        if (error.empty() && !cancelled_.load()) {
            list = Sha256List::Parse(body.Text);
        }
        if (!cancelled_.load()) {
            LogLine(Sha256ListFetchLine(url_, error, false));
        }
    }
    return list;
}

} // namespace quenvo
