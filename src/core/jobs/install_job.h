// The jobs of the installer window: one record per chosen application, kept in list
// order. Records and list are touched on the GUI thread only.
#pragma once

#include "core/catalogue/catalog_entry.h"
#include "core/common/placed_files.h"
#include "core/jobs/job_status.h"
#include "core/jobs/transfer_progress.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

class TDownload;

struct TInstallJob {
    static constexpr int kTextCount = 14;

    // The job's download worker while it runs; not owned (workers free themselves).
    TDownload* Worker = nullptr;
    std::string SoftwareName;          // "software"
    std::string Url;                   // "url"
    std::string FileName;              // "ruta"
    JobStatus Status = JobStatus::New; // "estado"
    // The percentage of the download done, rounded, from the worker's last report with a
    // known total; shown with Downloading only.
    std::optional<std::int64_t> DownloadPercent;
    std::string InstallKind; // "flag1"
    std::string InstallArgs; // "flag2"
    std::string Flag3;       // "flag3"
    // "flag4" and "flag5", the phase, are kept below and read through the phase functions.
    std::string Flag6;
    std::string Flag7;
    std::string Flag8;
    std::string Flag9;
    std::string Flag10;
    // Why the job's download failed, for the user to read; not a column.
    std::string DownloadError;
    // While a failed transfer waits to be tried again: what happened and how many tries
    // are left.
    std::string RetryNote;
    // What the status cell's tooltip says when nothing failed: the SHA-256 check's outcome.
    std::string CheckNote;
    // What the installation's end says beyond its status word: an exit code's meaning, a
    // restart needed to finish.
    std::string InstallNote;
    // A portable program installed: what the store wrote for it.
    PlacedFiles Placed;
    // With a mirror: the file came from it; else MirrorNote says why it did not.
    bool FromMirror = false;
    std::string MirrorNote;
    // How far the download has come, from the worker's reports.
    TransferProgress Transfer;

    // The text of column i (0 to 13): SoftwareName to Flag10, the status as `wording`
    // words it, the phase as the design's flags ("1" or "0", empty before the job joins a
    // run); nothing for any other column.
    std::optional<std::string> text(int column, StatusWording wording) const;
    static const char* columnCaption(int column);

  private:
    // The phase: whether the job belongs to the download run ("flag4") and whether its
    // download has completed ("flag5"). A job that has joined no run is neither.
    enum class RunPhase : std::uint8_t { None, Wanted, Left };
    enum class DownloadPhase : std::uint8_t { None, Pending, Done };
    RunPhase run_ = RunPhase::None;
    DownloadPhase download_ = DownloadPhase::None;

    friend void JoinRun(TInstallJob& job);
    friend bool IsDownloadWanted(const TInstallJob& job);
    friend bool HasLeftRun(const TInstallJob& job);
    friend void LeaveRun(TInstallJob& job);
    friend bool IsDownloadDone(const TInstallJob& job);
    friend bool IsDownloadPending(const TInstallJob& job);
    friend void MarkDownloadDone(TInstallJob& job);
};

// The status cell's tooltip: each non-empty note on a line of its own, the most pressing
// first (a download error, a retry, the check, the mirror's failure, the installation's
// note), and last, while
// the job downloads, its progress (TransferProgressText).
std::string JobToolTip(const TInstallJob& job);

// A job's phase is read and written only through these functions.
// A new job of the run: wanted, not yet downloaded.
void JoinRun(TInstallJob& job);
// Makes `job` the job of one catalogue application and joins it to the run.
void FillApplicationJob(TInstallJob& job, const TCatalogEntry& entry);
// Wanted: the job belongs to the run ("flag4" shows "1").
bool IsDownloadWanted(const TInstallJob& job);
// Stopped, failed or refused: the job has left the run ("flag4" shows "0").
bool HasLeftRun(const TInstallJob& job);
void LeaveRun(TInstallJob& job);
// Downloaded ("flag5" shows "1"), or still waiting for its download ("flag5" shows "0").
bool IsDownloadDone(const TInstallJob& job);
bool IsDownloadPending(const TInstallJob& job);
void MarkDownloadDone(TInstallJob& job);
// The job belongs to the run, is not yet downloaded and its worker has reported: its
// progress is worth showing.
bool IsTransferShown(const TInstallJob& job);
// The share of the job's download done, for the bar behind its status; nothing when the
// job is not downloading or its size is unknown.
std::optional<double> StatusBarFraction(const TInstallJob& job);

// The percentage of current in total, rounded with halves to even: what a downloading
// job's status shows.
std::int64_t DownloadPercentage(std::int64_t current, std::int64_t total);

class JobList {
  public:
    void clear() { jobs_.clear(); }
    TInstallJob& append();
    std::size_t size() const { return jobs_.size(); }
    bool empty() const { return jobs_.empty(); }
    TInstallJob& at(std::size_t index) { return *jobs_.at(index); }
    const TInstallJob& at(std::size_t index) const { return *jobs_.at(index); }
    // The position of `job` in the list, or -1.
    int indexOf(const TInstallJob& job) const;
    // The first job in list order whose Url equals `url` exactly.
    TInstallJob* findByUrl(std::string_view url);

    auto begin() { return jobs_.begin(); }
    auto end() { return jobs_.end(); }

  private:
    std::vector<std::unique_ptr<TInstallJob>> jobs_;
};

} // namespace quenvo
