// The download run of the installer window: which jobs are downloaded, how each worker
// event changes its job and the counters, and when the run hands over to installation.
// It draws nothing and starts no thread itself: the window forwards each event in one call
// and draws the returned view. Every call is made on the thread that owns the job list.
#pragma once

#include "core/jobs/install_job.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

class TDownload;

// The run's counters. They live beside the window, where the rest of the program reads
// them; the run only changes them.
struct DownloadCounters {
    std::int32_t& totalDownloads;
    std::int32_t& completedDownloads;
    std::int32_t& installTotal;
};

// What the run needs of the download workers.
struct DownloadWorkers {
    // Starts a worker that downloads `url` into `filePath` and reports to the run.
    std::function<TDownload*(const std::string& url, const std::string& filePath)> start;
    // Stops a worker when it is still alive; a worker that has ended is left alone.
    std::function<void(const TDownload* worker)> cancel;
};

// Whether a run's mirror gave a file, and why not when it did not.
struct MirrorOutcome {
    bool fromMirror = false;
    std::string note;
};

// What the window shows after a step of the run.
struct RunView {
    enum class Repaint { None, Job, All };
    Repaint repaint = Repaint::None;
    // The job to repaint when `repaint` is Job.
    const TInstallJob* job = nullptr;
    // The new progress line, when it changes.
    std::optional<std::string> line;
};

// The run's answer to a worker's end.
struct HandOver {
    // True once per run: every download of the run has completed, installation may begin.
    bool now = false;
    std::string line;
};

class DownloadRun {
  public:
    DownloadRun(JobList& jobs, DownloadCounters counters, DownloadWorkers workers);

    // A new list of jobs: the run may hand over again.
    void reset();

    // Starts one worker per job still wanted whose file name is usable and not already
    // claimed by an earlier job; the others leave the run at once, visibly. The counters
    // are set to the jobs of the run before the first worker starts.
    RunView start(const std::string& downloadFolder);
    // A worker's progress report; `sourceUrl` is the address the worker was given, `at`
    // when the report came (it times the job's speed).
    RunView progress(const TDownload* sender, std::string_view sourceUrl, std::int64_t current,
                     std::int64_t total, std::chrono::milliseconds at = SteadyClockNow());
    // `checkNote` tells how the file was checked (empty when it was not); `mirror`, where the
    // file came from when the run has a mirror.
    RunView completed(const TDownload* sender, std::string_view sourceUrl,
                      const std::string& checkNote = {}, const MirrorOutcome& mirror = {});
    // The failed job leaves the run, so that the others still reach installation.
    RunView failed(const TDownload* sender, std::string_view sourceUrl, const std::string& message);
    // A worker waits to try again after a passing fault: `note` says so until it ends the
    // wait with an empty one. A job that has left the run stops its worker instead.
    RunView retrying(const TDownload* sender, std::string_view sourceUrl, const std::string& note);
    // A worker has ended, whatever the outcome; its job no longer refers to it.
    HandOver terminated(const TDownload* sender);
    // "detener descarga" on `selected`, in list order: the jobs not yet downloaded leave the
    // run, then the counters are taken afresh from the list.
    RunView stop(const std::vector<TInstallJob*>& selected);

    // Asks every worker still running to stop, for the window's close.
    void cancelAll();
    // Every worker has ended or been let go: no job refers to one any more.
    void forgetWorkers();

    bool handedOver() const { return handedOver_; }
    // The figures of the jobs still in the run, downloaded ones included.
    TransferSum transferSum() const;

    // "Descargando Software " + completed + " de " + total.
    static std::string progressLine(std::int32_t completed, std::int32_t total);
    static constexpr std::string_view kAllDownloadedLine = "Todas las Descargas Completada !!";

  private:
    // The job that a worker's event concerns: the job that holds the worker, else the first
    // job whose address equals the worker's.
    TInstallJob* jobOf(const TDownload* sender, std::string_view sourceUrl);
    void recount();
    std::string currentLine() const;

    JobList& jobs_;
    DownloadCounters counters_;
    DownloadWorkers workers_;
    bool handedOver_ = false;
    // The job whose worker `start` is starting, while it does.
    TInstallJob* starting_ = nullptr;
};

} // namespace quenvo
