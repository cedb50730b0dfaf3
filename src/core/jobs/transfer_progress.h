// How far a download has come, as the installer window shows it: the bytes on disk of the
// total, a smoothed speed and the time left, for one job and summed over a run's jobs. The
// figures are fed by the worker's progress reports on the thread that owns the job list.
//
// The speed is an exponential moving average of the rates between consecutive reports,
// weighted by the time between them (a time constant of kSpeedTimeConstant): reports come
// about once a second, and a few seconds of memory keep the figure steady through bursts
// without hiding a lasting change for long. The worker's own speed is an average since it
// began, which a resumed file or a slow start skews for the whole transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quenvo {

inline constexpr std::chrono::milliseconds kSpeedTimeConstant{5000};

struct TransferProgress {
    // At least one report has come.
    bool Reported = false;
    std::int64_t Done = 0;
    // 0 when the server gave no size.
    std::int64_t Total = 0;
    // Bytes per second, smoothed; known from the second report on.
    std::optional<double> Speed;
    // The report the next rate is measured from.
    std::chrono::milliseconds SampleAt{0};
    std::int64_t SampleBytes = 0;
};

// Now on the steady clock that the reports are timed by.
std::chrono::milliseconds SteadyClockNow();

// A progress report: `done` bytes of `total` (0 or less: unknown) at `at`, a time on a
// steady clock. A report that finds fewer bytes than the last (the file written again from
// its start) measures the next rate from there and keeps the speed.
void UpdateTransferProgress(TransferProgress& progress, std::int64_t done, std::int64_t total,
                            std::chrono::milliseconds at);

// The download has completed: all of it is done, and it no longer moves.
void FinishTransferProgress(TransferProgress& progress);

// The share done, 0 to 1; nothing when the total is unknown.
std::optional<double> TransferFraction(const TransferProgress& progress);

// Whole seconds left at the current speed, at least 1 while bytes are missing; nothing
// when the total or the speed is unknown, or the speed is 0.
std::optional<std::int64_t> TransferSecondsLeft(const TransferProgress& progress);

// "quedan 27 s", "quedan 3 min 5 s", "quedan 2 h 10 min".
std::string TimeLeftText(std::int64_t seconds);

// "12,3 MB de 45,0 MB · 1,2 MB/s · quedan 27 s": the total only when known, the speed once
// known, the time left with both. Empty before the first report.
std::string TransferProgressText(const TransferProgress& progress);

// The figures of a run: its jobs' bytes and speeds added up.
class TransferSum {
  public:
    // `moving` is false for a job that no longer transfers (completed): its bytes count,
    // its speed does not.
    void add(const TransferProgress& job, bool moving);
    // Every job's bytes and speed; the total only when every job's size is known, so that
    // the time left is never a guess.
    TransferProgress figures() const;
    // The share done of the jobs whose size is known; nothing when there is none.
    std::optional<double> fraction() const;
    // The sum of `done` bytes of `total` for a bar that counts whole units.
    std::int64_t sizedDone() const { return sizedDone_; }
    std::int64_t sizedTotal() const { return sizedTotal_; }
    // Some job still transfers.
    bool moving() const { return moving_; }

  private:
    bool moving_ = false;
    bool reported_ = false;
    bool everySized_ = true;
    std::int64_t done_ = 0;
    std::int64_t sizedDone_ = 0;
    std::int64_t sizedTotal_ = 0;
    std::optional<double> speed_;
};

} // namespace quenvo
