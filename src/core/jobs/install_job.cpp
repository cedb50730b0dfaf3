/*
 * Gives each install job its table texts, captions and tooltip, and tracks whether it is in the
 * run and whether its file is downloaded. JoinRun marks a job wanted and pending; LeaveRun and
 * MarkDownloadDone each move one of these two phases, and the predicates read them. Columns 7 and
 * 8 are derived from the phases through flagText. JobList owns its jobs through unique_ptr, so a
 * job keeps its address while the list grows.
 */
#include "core/jobs/install_job.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quenvo {

namespace {

// A flag of the design's record: "1" or "0", empty while the job has joined no run.
std::string flagText(bool set, bool cleared) {
    // Example: set gives "1", cleared but not set gives "0", neither gives "".
    return set ? "1" : (cleared ? "0" : "");
}

} // namespace

std::optional<std::string> TInstallJob::text(int column, StatusWording wording) const {
    switch (column) {
    case 0:
        return SoftwareName;
    case 1:
        return Url;
    case 2:
        return FileName;
    case 3:
        // The percentage is passed only while downloading, so a value left from an earlier report
        // is never worded.
        return wording(Status, Status == JobStatus::Downloading ? DownloadPercent : std::nullopt);
    case 4:
        return InstallKind;
    case 5:
        return InstallArgs;
    case 6:
        return Flag3;
    case 7:
        // "1" while wanted, "0" once the job has left the run.
        return flagText(IsDownloadWanted(*this), HasLeftRun(*this));
    case 8:
        // "1" once downloaded, "0" while still pending.
        return flagText(IsDownloadDone(*this), IsDownloadPending(*this));
    case 9:
        return Flag6;
    case 10:
        return Flag7;
    case 11:
        return Flag8;
    case 12:
        return Flag9;
    case 13:
        return Flag10;
    default:
        return std::nullopt;
    }
}

const char* TInstallJob::columnCaption(int column) {
    static const char* const captions[kTextCount] = {
        "software", "url",   "ruta",  "estado", "flag1", "flag2", "flag3",
        "flag4",    "flag5", "flag6", "flag7",  "flag8", "flag9", "flag10"};
    // An out-of-range column gives an empty caption instead of reading past the array.
    if (column < 0 || column >= kTextCount) {
        return "";
    }
    return captions[column];
}

std::int64_t DownloadPercentage(std::int64_t current, std::int64_t total) {
    // Example: 512 of 2048 gives 25.0, rounded to 25 by nearbyint.
    const double percentage = static_cast<double>(current) / static_cast<double>(total) * 100.0;
    return static_cast<std::int64_t>(std::nearbyint(percentage));
}

std::string JobToolTip(const TInstallJob& job) {
    std::string tip;
    // The notes are joined by newlines in this fixed order, skipping empty ones.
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
        // The newline is added only when both sides have text.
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
    // The entry's status is always empty: the job starts as new.
    job.Status = JobStatus::New;
    job.DownloadPercent.reset();
    job.InstallKind = entry.Flag1;
    job.InstallArgs = entry.Flag2;
    job.Flag3 = entry.Flag3;
    // Joining comes last, so every filled job enters the run wanted and pending.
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
        // The first job with an equal address wins when two jobs share it.
        if (job->Url == url) {
            return job.get();
        }
    }
    return nullptr;
}

void JoinRun(TInstallJob& job) {
    job.run_ = TInstallJob::RunPhase::Wanted;
    job.download_ = TInstallJob::DownloadPhase::Pending;
}

bool IsDownloadWanted(const TInstallJob& job) {
    return job.run_ == TInstallJob::RunPhase::Wanted;
}

bool HasLeftRun(const TInstallJob& job) {
    return job.run_ == TInstallJob::RunPhase::Left;
}

void LeaveRun(TInstallJob& job) {
    job.run_ = TInstallJob::RunPhase::Left;
}

bool IsDownloadDone(const TInstallJob& job) {
    return job.download_ == TInstallJob::DownloadPhase::Done;
}

bool IsDownloadPending(const TInstallJob& job) {
    return job.download_ == TInstallJob::DownloadPhase::Pending;
}

void MarkDownloadDone(TInstallJob& job) {
    job.download_ = TInstallJob::DownloadPhase::Done;
}

bool IsTransferShown(const TInstallJob& job) {
    // A downloaded job, or one that has left the run, shows no transfer figures.
    return IsDownloadWanted(job) && IsDownloadPending(job) && job.Transfer.Reported;
}

std::optional<double> StatusBarFraction(const TInstallJob& job) {
    if (!IsTransferShown(job)) {
        return std::nullopt;
    }
    return TransferFraction(job.Transfer);
}

} // namespace quenvo
