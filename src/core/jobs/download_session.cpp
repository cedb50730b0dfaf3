#include "core/jobs/download_session.h"

#include "core/catalogue/store_trust.h"
#include "core/download/sha256_list_fetch.h"
#include "core/download/uDownload.h"

#include <thread>
#include <utility>

namespace quenvo {

namespace {

// The longest the close waits for the let-go workers to free themselves.
constexpr std::chrono::seconds kWorkersEndWait{3};

} // namespace

DownloadSession::DownloadSession(JobList& jobs, DownloadCounters counters,
                                 DownloadSessionHost& host, DownloadSessionOptions options)
    : host_(host), options_(std::move(options)),
      run_(jobs, counters,
           {[this](const std::string& url, const std::string& filePath) {
                return startWorker(url, filePath);
            },
            [](const TDownload* worker) { TDownload::CancelIfLive(worker); }}),
      self_(std::make_shared<DownloadSession*>(this)) {}

DownloadSession::~DownloadSession() {
    *self_ = nullptr;
}

void DownloadSession::reset() {
    run_.reset();
}

void DownloadSession::start(const RunCatalogue& catalogue, const std::string& downloadFolder) {
    sums_ = catalogue.trust == nullptr
                ? nullptr
                : catalogue.trust->startSha256List(catalogue.url, catalogue.path, downloadFolder);
    host_.draw(run_.start(downloadFolder));
}

void DownloadSession::stop(const std::vector<TInstallJob*>& selected) {
    host_.draw(run_.stop(selected));
}

TDownload* DownloadSession::startWorker(const std::string& url, const std::string& filePath) {
    DownloadSessionHost& host = host_;
    auto* worker =
        new TDownload([&host](const std::function<void()>& call) { host.callOnOwnerThread(call); });
    worker->Sha256Sums = sums_;
    worker->Retry = options_.downloadRetry;
    worker->Mirror = options_.mirror;
    // Each event runs on the owner's thread, where the session lives or has gone.
    const std::shared_ptr<DownloadSession*> self = self_;
    // The event carries the low 32 bits of the sizes; the run takes the worker's own 64-bit
    // sizes, so that files past 2 GiB show theirs.
    worker->OnDownloadProgress = [self](TDownload& sender, const std::string&, const std::string&,
                                        std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t) {
        if (DownloadSession* session = *self) {
            session->host_.draw(session->run_.progress(&sender, sender.SourceUrl(),
                                                       sender.CurrentSize(), sender.TotalSize()));
        }
    };
    worker->OnDownloadCompleted = [self](TDownload& sender) {
        if (DownloadSession* session = *self) {
            session->host_.draw(
                session->run_.completed(&sender, sender.SourceUrl(), sender.CheckNote(),
                                        {sender.FromMirror(), sender.MirrorNote()}));
        }
    };
    worker->OnDownloadError = [self](TDownload& sender, const std::string& message) {
        if (DownloadSession* session = *self) {
            session->host_.draw(session->run_.failed(&sender, sender.SourceUrl(), message));
        }
    };
    worker->OnDownloadRetry = [self](TDownload& sender, const std::string& note) {
        if (DownloadSession* session = *self) {
            session->host_.draw(session->run_.retrying(&sender, sender.SourceUrl(), note));
        }
    };
    worker->OnTerminate = [self](TDownload& sender) {
        if (DownloadSession* session = *self) {
            session->terminated(sender);
        }
    };
    worker->Download(url, filePath);
    return worker;
}

void DownloadSession::terminated(TDownload& sender) {
    const HandOver handOver = run_.terminated(&sender);
    if (!handOver.now) {
        return;
    }
    host_.draw({RunView::Repaint::None, nullptr, handOver.line});
    // The pause runs the owner's events: the session may be gone when it returns.
    const std::shared_ptr<DownloadSession*> self = self_;
    host_.pauseWithEvents(options_.handOverPause);
    if (*self == nullptr || host_.ending()) {
        return;
    }
    host_.startInstallation();
}

void DownloadSession::close() {
    if (sums_) {
        sums_->Cancel();
    }
    run_.cancelAll();
    // Workers that report meanwhile wait for the owner's thread; afterwards they are let go
    // without their events and end.
    std::this_thread::sleep_for(options_.closeWait);
    host_.releaseWaitingWorkers();
    TDownload::WaitUntilNoneLive(kWorkersEndWait);
    run_.forgetWorkers();
}

} // namespace quenvo
