// One download run with its workers, its SHA-256 list, its hand-over and its close: what
// every host of a run shares. The window and the console program host it; they say how a
// worker's event reaches the thread that owns the jobs, draw what the run answers, and
// start installing when the run hands over.
// Threads: every call is made on the owner's thread (the one that owns the job list);
// worker events arrive there through the host's callOnOwnerThread while the worker waits.
#pragma once

#include "core/download/retry_policy.h"
#include "core/jobs/download_run.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvo {

class Sha256ListFetch;
class StoreTrust;
class TDownload;

struct DownloadSessionOptions {
    // The pause, with events, between the last download and the start of installation.
    std::chrono::milliseconds handOverPause{2000};
    // The close's wait, without events, for the cancelled workers to reach their last event.
    std::chrono::milliseconds closeWait{2000};
    // How each worker tries again after a passing fault.
    RetryPolicy downloadRetry;
    // An organisation's copy of the installers, tried first (see core/download/mirror_source.h);
    // empty: none.
    std::string mirror;
};

class DownloadSessionHost {
  public:
    virtual ~DownloadSessionHost() = default;
    // Runs `call` on the owner's thread and returns once it has run; it may return without
    // running it when that thread takes no more calls (the program is ending).
    virtual void callOnOwnerThread(const std::function<void()>& call) = 0;
    // What the run answered to one of its steps.
    virtual void draw(const RunView& view) = 0;
    // Pauses the owner's thread before installing, while its other events go on.
    virtual void pauseWithEvents(std::chrono::milliseconds pause) = 0;
    // True once the program is ending: nothing more is started.
    virtual bool ending() = 0;
    // Every download of the run has completed (or left it): installation may begin.
    virtual void startInstallation() = 0;
    // Lets every worker that waits in callOnOwnerThread go without running its call.
    virtual void releaseWaitingWorkers() = 0;
};

// Where a run's SHA-256 list comes from.
struct RunCatalogue {
    // Nothing: the run checks no sums.
    StoreTrust* trust = nullptr;
    std::string url;
    std::string path;
};

class DownloadSession {
  public:
    DownloadSession(JobList& jobs, DownloadCounters counters, DownloadSessionHost& host,
                    DownloadSessionOptions options = {});
    ~DownloadSession();
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    // A new list of jobs: the run may hand over again.
    void reset();
    // Fetches the run's SHA-256 list, then starts the workers of every job still wanted.
    void start(const RunCatalogue& catalogue, const std::string& downloadFolder);
    // "detener descarga" on `selected`.
    void stop(const std::vector<TInstallJob*>& selected);
    // A worker has ended, whatever the outcome: hands over once every download of the run has
    // completed, after the pause, unless the program is ending meanwhile.
    void terminated(TDownload& sender);
    // The end of the run for a closing host: the list fetch and every worker are cancelled,
    // the workers get the close's wait to reach their last event, then are let go and
    // waited for, so that none is still working when the program exits.
    void close();

    const DownloadRun& run() const { return run_; }
    const DownloadSessionOptions& options() const { return options_; }

  private:
    TDownload* startWorker(const std::string& url, const std::string& filePath);

    DownloadSessionHost& host_;
    DownloadSessionOptions options_;
    DownloadRun run_;
    std::shared_ptr<Sha256ListFetch> sums_;
    // Worker events that arrive after the session has gone find this empty.
    std::shared_ptr<DownloadSession*> self_;
};

} // namespace quenvo
