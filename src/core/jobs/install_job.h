// The jobs of the installer window: one record per chosen application, kept in list
// order. Records and list are touched on the GUI thread only.
#pragma once

#include "core/catalogue/catalog_entry.h"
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
    std::string SoftwareName;   // "software"
    std::string Url;            // "url"
    std::string FileName;       // "ruta"
    std::string Status;         // "estado"
    std::string InstallKind;    // "flag1"
    std::string InstallArgs;    // "flag2"
    std::string Flag3;          // "flag3"
    std::string DownloadWanted; // "flag4": "1" while the job belongs to the run
    std::string DownloadDone;   // "flag5": "1" once the download has completed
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
    // With a mirror: the file came from it; else MirrorNote says why it did not.
    bool FromMirror = false;
    std::string MirrorNote;
    // How far the download has come, from the worker's reports.
    TransferProgress Transfer;

    // The text of column i (0 to 13): SoftwareName to Flag10; nullptr for any other.
    const std::string* text(int column) const;
    static const char* columnCaption(int column);
};

// The status cell's tooltip: each non-empty note on a line of its own, the most pressing
// first (a download error, a retry, the check, the mirror's failure, the installation's
// note), and last, while
// the job downloads, its progress (TransferProgressText).
std::string JobToolTip(const TInstallJob& job);

// The status words.
inline constexpr std::string_view kStatusDownloading = "descargando";
inline constexpr std::string_view kStatusCancelled = "cancelado";
inline constexpr std::string_view kStatusDownloaded = "descargada completa";
inline constexpr std::string_view kStatusInstalling = "instalando";
inline constexpr std::string_view kStatusSuccess = "Exito";
inline constexpr std::string_view kStatusError = "ERROR";

// A job's phase lives in two flag texts, "1" or "0" each, as the design keeps them; only
// these helpers read and write them.
// A new job of the run: wanted, not yet downloaded.
void JoinRun(TInstallJob& job);
// Makes `job` the job of one catalogue application and joins it to the run.
void FillApplicationJob(TInstallJob& job, const TCatalogEntry& entry);
// Wanted: the job belongs to the run ("flag4" is "1").
bool IsDownloadWanted(const TInstallJob& job);
// Stopped, failed or refused: the job has left the run ("flag4" is "0").
bool HasLeftRun(const TInstallJob& job);
void LeaveRun(TInstallJob& job);
// Downloaded ("flag5" is "1"), or still waiting for its download ("flag5" is "0").
bool IsDownloadDone(const TInstallJob& job);
bool IsDownloadPending(const TInstallJob& job);
void MarkDownloadDone(TInstallJob& job);
// The job belongs to the run, is not yet downloaded and its worker has reported: its
// progress is worth showing.
bool IsTransferShown(const TInstallJob& job);
// The share of the job's download done, for the bar behind its status; nothing when the
// job is not downloading or its size is unknown.
std::optional<double> StatusBarFraction(const TInstallJob& job);

// The status of a job in the middle of its download: "descargando " + the percentage of
// current in total, halves to even, + "%".
std::string DownloadPercentStatus(std::int64_t current, std::int64_t total);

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
