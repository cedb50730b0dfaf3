#include "core/jobs/install_job.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quenvo {

const std::string* TInstallJob::text(int column) const {
    const std::string* texts[kTextCount] = {
        &SoftwareName,   &Url,          &FileName, &Status, &InstallKind, &InstallArgs, &Flag3,
        &DownloadWanted, &DownloadDone, &Flag6,    &Flag7,  &Flag8,       &Flag9,       &Flag10};
    if (column < 0 || column >= kTextCount) {
        return nullptr;
    }
    return texts[column];
}

const char* TInstallJob::columnCaption(int column) {
    static const char* const captions[kTextCount] = {
        "software", "url",   "ruta",  "estado", "flag1", "flag2", "flag3",
        "flag4",    "flag5", "flag6", "flag7",  "flag8", "flag9", "flag10"};
    if (column < 0 || column >= kTextCount) {
        return "";
    }
    return captions[column];
}

std::string DownloadPercentStatus(std::int64_t current, std::int64_t total) {
    const double percentage = static_cast<double>(current) / static_cast<double>(total) * 100.0;
    return std::string(kStatusDownloading) + " " +
           std::to_string(static_cast<long long>(std::nearbyint(percentage))) + "%";
}

std::string JobToolTip(const TInstallJob& job) {
    std::string tip;
    for (const std::string* note :
         {&job.DownloadError, &job.RetryNote, &job.CheckNote, &job.MirrorNote, &job.InstallNote}) {
        if (note->empty()) {
            continue;
        }
        if (!tip.empty()) {
            tip += '\n';
        }
        tip += *note;
    }
    if (IsTransferShown(job)) {
        const std::string progress = TransferProgressText(job.Transfer);
        if (!tip.empty() && !progress.empty()) {
            tip += '\n';
        }
        tip += progress;
    }
    return tip;
}

TInstallJob& JobList::append() {
    jobs_.push_back(std::make_unique<TInstallJob>());
    return *jobs_.back();
}

void FillApplicationJob(TInstallJob& job, const TCatalogEntry& entry) {
    job.Worker = nullptr;
    job.SoftwareName = entry.Name;
    job.Url = entry.DownloadUrl;
    job.FileName = entry.ExeName;
    job.Status = entry.Status;
    job.InstallKind = entry.Flag1;
    job.InstallArgs = entry.Flag2;
    job.Flag3 = entry.Flag3;
    JoinRun(job);
}

int JobList::indexOf(const TInstallJob& job) const {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (jobs_[i].get() == &job) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TInstallJob* JobList::findByUrl(std::string_view url) {
    for (auto& job : jobs_) {
        if (job->Url == url) {
            return job.get();
        }
    }
    return nullptr;
}

void JoinRun(TInstallJob& job) {
    job.DownloadWanted = "1";
    job.DownloadDone = "0";
}

bool IsDownloadWanted(const TInstallJob& job) {
    return job.DownloadWanted == "1";
}

bool HasLeftRun(const TInstallJob& job) {
    return job.DownloadWanted == "0";
}

void LeaveRun(TInstallJob& job) {
    job.DownloadWanted = "0";
}

bool IsDownloadDone(const TInstallJob& job) {
    return job.DownloadDone == "1";
}

bool IsDownloadPending(const TInstallJob& job) {
    return job.DownloadDone == "0";
}

void MarkDownloadDone(TInstallJob& job) {
    job.DownloadDone = "1";
}

bool IsTransferShown(const TInstallJob& job) {
    return IsDownloadWanted(job) && IsDownloadPending(job) && job.Transfer.Reported;
}

std::optional<double> StatusBarFraction(const TInstallJob& job) {
    if (!IsTransferShown(job)) {
        return std::nullopt;
    }
    return TransferFraction(job.Transfer);
}

} // namespace quenvo
