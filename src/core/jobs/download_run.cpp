#include "core/jobs/download_run.h"

#include "platform/formats/ascii_text.h"

#include <set>
#include <utility>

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
    std::set<std::string> claimedFiles;
    for (auto& entry : jobs_) {
        TInstallJob& job = *entry;
        // The file name comes from the catalogue: it must not lead out of the folder.
        if (!IsBareFileName(job.FileName)) {
            job.Status = kStatusError;
            job.DownloadError = "Nombre de archivo no válido: \"" + job.FileName + "\"";
            job.DownloadWanted = "0";
            continue;
        }
        // Two workers never write the same file; the later job is not downloaded.
        if (!claimedFiles.insert(formats::UpperCaseAscii(job.FileName)).second) {
            job.Status = kStatusCancelled;
            job.DownloadError = "\"" + job.FileName + "\" ya se descarga en otro trabajo";
            job.DownloadWanted = "0";
            continue;
        }
        counters_.totalDownloads = counters_.totalDownloads + 1;
        job.Status = kStatusDownloading;
        job.Worker = workers_.start(job.Url, downloadFolder + job.FileName);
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
    return jobs_.findByUrl(sourceUrl);
}

RunView DownloadRun::progress(const TDownload* sender, std::string_view sourceUrl,
                              std::int64_t current, std::int64_t total) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    if (job->DownloadWanted == "1") {
        if (total > 0) {
            job->Status = DownloadPercentStatus(current, total);
        }
    } else if (job->DownloadWanted == "0") {
        workers_.cancel(job->Worker);
        job->Status = kStatusCancelled;
    }
    return {RunView::Repaint::Job, job, std::nullopt};
}

RunView DownloadRun::completed(const TDownload* sender, std::string_view sourceUrl,
                               const std::string& checkNote) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    // A stopped job that completes anyway stays stopped and out of the count, so that
    // the counts still meet for the jobs that the run kept.
    if (job->DownloadWanted == "0") {
        return {};
    }
    counters_.completedDownloads = counters_.completedDownloads + 1;
    job->DownloadDone = "1";
    job->Status = kStatusDownloaded;
    job->CheckNote = checkNote;
    return {RunView::Repaint::Job, job, currentLine()};
}

RunView DownloadRun::failed(const TDownload* sender, std::string_view sourceUrl,
                            const std::string& message) {
    TInstallJob* job = jobOf(sender, sourceUrl);
    if (job == nullptr) {
        return {};
    }
    job->Status = kStatusError;
    job->DownloadError = message;
    job->DownloadWanted = "0";
    recount();
    return {RunView::Repaint::Job, job, currentLine()};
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
        if (job == nullptr || job->DownloadDone != "0") {
            continue;
        }
        job->DownloadWanted = "0";
        job->Status = kStatusCancelled;
        // At once: a stalled transfer would never reach its next progress report.
        workers_.cancel(job->Worker);
    }
    recount();
    return {RunView::Repaint::All, nullptr, currentLine()};
}

void DownloadRun::recount() {
    std::int32_t wanted = 0;
    std::int32_t done = 0;
    for (auto& job : jobs_) {
        wanted += job->DownloadWanted == "1" ? 1 : 0;
        done += job->DownloadDone == "1" ? 1 : 0;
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
