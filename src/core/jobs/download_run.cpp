#include "core/jobs/download_run.h"

#include "core/catalogue/file_name_rule.h"
#include "platform/formats/ascii_text.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quenvo {

DownloadRun::DownloadRun(JobList& jobs, DownloadCounters counters, DownloadWorkers workers)
    : jobs_(jobs), counters_(counters), workers_(std::move(workers)) {}

void DownloadRun::reset() {
    handedOver_ = false;
}

std::string DownloadRun::progressLine(std::int32_t completed, std::int32_t total) {
    return "Descargando Software " + std::to_string(completed) + " de " + std::to_string(total);
}

std::string DownloadRun::currentLine() const {
    return progressLine(counters_.completedDownloads, counters_.totalDownloads);
}

RunView DownloadRun::start(const std::string& downloadFolder) {
    // Every job of the run is counted before the first worker starts: a worker that cannot
    // start reports its failure at once, and the recount that follows must find the whole
    // run already counted.
    std::set<std::string> claimedFiles;
    std::vector<TInstallJob*> toStart;
    for (auto& entry : jobs_) {
        TInstallJob& job = *entry;
        // A job stopped while the hand-off paused has left the run before it began.
        if (!IsDownloadWanted(job)) {
            continue;
        }
        // The file name comes from the catalogue: it must not lead out of the folder.
        if (const std::optional<std::string> fault = FileNameFault(job.FileName)) {
            job.Status = JobStatus::Failed;
            job.DownloadError = "Nombre de archivo no válido: \"" + ShownFileName(job.FileName) +
                                "\" (" + *fault + ")";
            LeaveRun(job);
            continue;
        }
        // Two workers never write the same file; the later job is not downloaded.
        if (!claimedFiles.insert(formats::upperCaseAscii(job.FileName)).second) {
            job.Status = JobStatus::Cancelled;
            job.DownloadError = "\"" + job.FileName + "\" ya se descarga en otro trabajo";
            LeaveRun(job);
            continue;
        }
        job.Status = JobStatus::Downloading;
        job.DownloadPercent.reset();
        toStart.push_back(&job);
    }
    counters_.totalDownloads = static_cast<std::int32_t>(toStart.size());
    counters_.completedDownloads = 0;
    for (TInstallJob* job : toStart) {
        starting_ = job;
        TDownload* worker = workers_.start(job->Url, downloadFolder + job->FileName);
        starting_ = nullptr;
        // A worker that could not start has reported, ended and freed itself already.
        job->Worker = IsDownloadWanted(*job) ? worker : nullptr;
    }
    return {RunView::Repaint::All, nullptr, progressLine(1, counters_.totalDownloads)};
}

TInstallJob* DownloadRun::jobOf(const TDownload* sender, std::string_view sourceUrl) {
    // A job's worker identifies it even when two jobs share an address.
    if (sender != nullptr) {
        for (auto& job : jobs_) {
            if (job->Worker == sender) {
                return job.get();
            }
        }
    }
    // A worker that reports while it is being started is not yet known by its job.
    if (starting_ != nullptr) {
        return starting_;
    }
    return jobs_.findByUrl(sourceUrl);
}

RunView DownloadRun::progress(const TDownload* sender, std::string_view sourceUrl,
                              std::int64_t current, std::int64_t total,
                              std::chrono::milliseconds at) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    if (IsDownloadWanted(*job)) {
        // A downloaded job's worker reports no more; a late report must not move it back.
        if (IsDownloadPending(*job)) {
            UpdateTransferProgress(job->Transfer, current, total, at);
        }
        if (total > 0) {
            job->Status = JobStatus::Downloading;
            job->DownloadPercent = DownloadPercentage(current, total);
        }
    } else if (HasLeftRun(*job)) {
        workers_.cancel(job->Worker);
        job->Status = JobStatus::Cancelled;
    }
    return {RunView::Repaint::Job, job, std::nullopt};
}

RunView DownloadRun::completed(const TDownload* sender, std::string_view sourceUrl,
                               const std::string& checkNote, const MirrorOutcome& mirror) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    // A stopped job that completes anyway stays stopped and out of the count, so that
    // the counts still meet for the jobs that the run kept.
    if (HasLeftRun(*job)) {
        return {};
    }
    counters_.completedDownloads = counters_.completedDownloads + 1;
    MarkDownloadDone(*job);
    FinishTransferProgress(job->Transfer);
    job->Status = JobStatus::Downloaded;
    job->RetryNote.clear();
    job->CheckNote = checkNote;
    job->FromMirror = mirror.fromMirror;
    job->MirrorNote = mirror.note;
    return {RunView::Repaint::Job, job, currentLine()};
}

RunView DownloadRun::failed(const TDownload* sender, std::string_view sourceUrl,
                            const std::string& message) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    job->Status = JobStatus::Failed;
    job->DownloadError = message;
    job->RetryNote.clear();
    LeaveRun(*job);
    recount();
    return {RunView::Repaint::Job, job, currentLine()};
}

RunView DownloadRun::retrying(const TDownload* sender, std::string_view sourceUrl,
                              const std::string& note) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    if (HasLeftRun(*job)) {
        workers_.cancel(job->Worker);
        job->Status = JobStatus::Cancelled;
        job->RetryNote.clear();
    } else {
        job->RetryNote = note;
    }
    return {RunView::Repaint::Job, job, std::nullopt};
}

HandOver DownloadRun::terminated(const TDownload* sender) {
    for (auto& job : jobs_) {
        if (sender != nullptr && job->Worker == sender) {
            job->Worker = nullptr;
        }
    }
    if (counters_.completedDownloads != counters_.totalDownloads || handedOver_) {
        return {};
    }
    // Decided once: terminations that arrive while the window pauses before installing
    // find the run handed over.
    handedOver_ = true;
    counters_.installTotal = counters_.totalDownloads;
    return {true, std::string(kAllDownloadedLine)};
}

RunView DownloadRun::stop(const std::vector<TInstallJob*>& selected) {
    for (TInstallJob* job : selected) {
        if (job == nullptr || !IsDownloadPending(*job)) {
            continue;
        }
        LeaveRun(*job);
        job->Status = JobStatus::Cancelled;
        job->RetryNote.clear();
        // At once: a stalled transfer, or one waiting to be tried again, would never reach
        // its next progress report.
        workers_.cancel(job->Worker);
    }
    recount();
    return {RunView::Repaint::All, nullptr, currentLine()};
}

TransferSum DownloadRun::transferSum() const {
    TransferSum sum;
    for (const auto& job : jobs_) {
        if (IsDownloadWanted(*job)) {
            sum.add(job->Transfer, IsDownloadPending(*job));
        }
    }
    return sum;
}

void DownloadRun::recount() {
    std::int32_t wanted = 0;
    std::int32_t done = 0;
    for (auto& job : jobs_) {
        wanted += IsDownloadWanted(*job) ? 1 : 0;
        done += IsDownloadDone(*job) ? 1 : 0;
    }
    counters_.totalDownloads = wanted;
    counters_.completedDownloads = done;
}

void DownloadRun::cancelAll() {
    for (auto& job : jobs_) {
        if (job->Worker != nullptr) {
            workers_.cancel(job->Worker);
        }
    }
}

void DownloadRun::forgetWorkers() {
    for (auto& job : jobs_) {
        job->Worker = nullptr;
    }
}

} // namespace quenvo
