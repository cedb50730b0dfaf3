// The life of a download worker: it is registered as live when made, started once on a
// thread of its own, and frees itself when its termination has been raised. The owner
// never deletes a worker; it reaches one that may be gone through the live registry only.
#include "core/common/failure_text.h"
#include "core/download/uDownload.h"
#include "core/download/worker_registry.h"
#include "core/net/curl_setup.h"
#include "platform/thread.h"

#include <curl/curl.h>
#include <stdexcept>

namespace quenvo {

TDownload::TDownload(Synchronize synchronize)
    : synchronize_(std::move(synchronize)), multi_(curl_multi_init()) {
    if (multi_ == nullptr) {
        throw std::runtime_error("No se pudo iniciar el cliente HTTP");
    }
    RegisterWorker(this);
}

TDownload::~TDownload() {
    // The handlers and their captures go first: once the worker leaves the registry, its
    // owner may free what they refer to.
    OnDownloadProgress = nullptr;
    OnDownloadError = nullptr;
    OnDownloadCompleted = nullptr;
    OnTerminate = nullptr;
    synchronize_ = nullptr;
    // Cancel runs under the registry's lock, so it never reaches a freed handle.
    UnregisterWorker(this, [this] {
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    });
}

void TDownload::Download(const std::string& url, const std::string& filePath) {
    sourceUrl_ = url;
    requestUrl_ = NormalizeUrl(url);
    targetFile_ = filePath;
    try {
        platform::startThread([this] { Execute(); }, platform::kWorkerStackSize);
    } catch (const std::exception& error) {
        // No thread: the owner hears the same events, on its own thread, before this returns.
        errorMessage_ = error.what();
        if (OnDownloadError) {
            OnDownloadError(*this, errorMessage_);
        }
        Finish();
    }
}

void TDownload::Execute() {
    // Nothing may leave the thread body: an exception would end the whole program. Any
    // failure, expected or not, ends this download with an error and lets the others go on.
    try {
        net::EnsureCurlInitialised();
        startTick_ = Tick();
        if (!TryMirror()) {
            ProbeSize();
            if (!cancelled_.load()) {
                TransferBody();
            }
        }
    } catch (...) {
        Fail();
    }
    try {
        LogDownload();
    } catch (...) {
        // The line is lost; the download's outcome is not.
    }
    Finish();
}

void TDownload::Fail() {
    try {
        errorMessage_ = CurrentFailureText();
        if (OnDownloadError) {
            Raise([this] { OnDownloadError(*this, errorMessage_); });
        }
    } catch (...) {
        // The owner could not be told; its termination event still comes.
        if (errorMessage_.empty()) {
            errorMessage_ = "Error inesperado";
        }
    }
}

void TDownload::Finish() {
    try {
        if (OnTerminate) {
            Raise([this] { OnTerminate(*this); });
        }
    } catch (...) {
        // The worker still frees itself, so that the owner's wait for the live ones ends.
    }
    delete this;
}

bool TDownload::CancelIfLive(const TDownload* worker) {
    return WithLiveWorker(worker, [worker] { const_cast<TDownload*>(worker)->Cancel(); });
}

std::size_t TDownload::LiveCount() {
    return LiveWorkerCount();
}

bool TDownload::WaitUntilNoneLive(std::chrono::milliseconds timeout) {
    return WaitUntilNoWorkerLive(timeout);
}

} // namespace quenvo
