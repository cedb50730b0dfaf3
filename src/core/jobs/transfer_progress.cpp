/*
 * Turns a download worker's byte reports into the figures the installer window shows.
 * UpdateTransferProgress keeps the bytes, the total and a smoothed speed in a TransferProgress,
 * and FinishTransferProgress fixes them once the file is complete. The fraction, seconds-left and
 * text functions only read those figures. TransferSum adds up several jobs' progress for a run and
 * keeps the bytes of jobs with a known size apart, so its fraction still means something when some
 * sizes are unknown. Report times must come from one steady clock, such as SteadyClockNow, so that
 * their differences are real intervals.
 */
#include "core/jobs/transfer_progress.h"

#include "core/catalogue/size_format.h"

#include <algorithm>
#include <cmath>

namespace quenvo {

namespace {

constexpr const char* kSeparator = " \xC2\xB7 "; // " · "

} // namespace

std::chrono::milliseconds SteadyClockNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void UpdateTransferProgress(TransferProgress& progress, std::int64_t done, std::int64_t total,
                            std::chrono::milliseconds at) {
    progress.Done = done;
    progress.Total = total > 0 ? total : 0;
    // The first report, or one with fewer bytes than the sample, only sets the sample: no rate is
    // measured, and the speed keeps its value.
    if (!progress.Reported || done < progress.SampleBytes) {
        progress.Reported = true;
        progress.SampleAt = at;
        progress.SampleBytes = done;
        return;
    }
    const double seconds = std::chrono::duration<double>(at - progress.SampleAt).count();
    // Two reports in the same instant give no rate; the next one measures from the earlier.
    if (!(seconds > 0)) {
        return;
    }
    const double rate = static_cast<double>(done - progress.SampleBytes) / seconds;
    if (progress.Speed) {
        // The weight grows with the gap between reports: 1 s apart gives 1 - e^-0.2, about 0.18,
        // so the speed moves 18% of the way to the new rate; 15 s apart gives about 0.95, which
        // nearly replaces it.
        const double weight =
            1.0 - std::exp(-seconds / std::chrono::duration<double>(kSpeedTimeConstant).count());
        progress.Speed = *progress.Speed + weight * (rate - *progress.Speed);
    } else {
        // The first measurable rate becomes the speed as it is.
        progress.Speed = rate;
    }
    progress.SampleAt = at;
    progress.SampleBytes = done;
}

void FinishTransferProgress(TransferProgress& progress) {
    progress.Reported = true;
    // With a known total, Done is raised to it. Without one, the bytes received become the total,
    // so any later fraction reads 1 whenever bytes came. Clearing the speed stops any time-left
    // figure.
    if (progress.Total > 0) {
        progress.Done = progress.Total;
    } else {
        progress.Total = progress.Done;
    }
    progress.Speed.reset();
}

std::optional<double> TransferFraction(const TransferProgress& progress) {
    if (progress.Total <= 0) {
        return std::nullopt;
    }
    // The clamp keeps a report with more bytes than the stated total at 1.
    return std::clamp(static_cast<double>(progress.Done) / static_cast<double>(progress.Total), 0.0,
                      1.0);
}

std::optional<std::int64_t> TransferSecondsLeft(const TransferProgress& progress) {
    if (progress.Total <= 0 || !progress.Speed || !(*progress.Speed > 0)) {
        return std::nullopt;
    }
    const std::int64_t missing = std::max<std::int64_t>(progress.Total - progress.Done, 0);
    if (missing == 0) {
        return 0;
    }
    // ceil counts any part of a second as a whole one: 500 bytes missing at 1000 B/s gives 1, not
    // 0. The cap is 31,622,400 s.
    const double seconds = std::ceil(static_cast<double>(missing) / *progress.Speed);
    // Beyond a year the figure says nothing more; it also stays inside 64 bits.
    return static_cast<std::int64_t>(std::min(seconds, 366.0 * 24 * 3600));
}

std::string TimeLeftText(std::int64_t seconds) {
    // Negative input shows as 0 s. For example, 3660 gives hours and minutes (1 h 1 min), 7200
    // gives "2 h" alone, and leftover seconds are dropped once hours show.
    seconds = std::max<std::int64_t>(seconds, 0);
    if (seconds < 60) {
        return "quedan " + std::to_string(seconds) + " s";
    }
    if (seconds < 3600) {
        const std::int64_t minutes = seconds / 60;
        const std::int64_t rest = seconds % 60;
        return "quedan " + std::to_string(minutes) + " min" +
               (rest == 0 ? std::string() : " " + std::to_string(rest) + " s");
    }
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    return "quedan " + std::to_string(hours) + " h" +
           (minutes == 0 ? std::string() : " " + std::to_string(minutes) + " min");
}

std::string TransferProgressText(const TransferProgress& progress) {
    if (!progress.Reported) {
        return {};
    }
    std::string text = FormatBytesOneDecimal(progress.Done, kSpanishDecimalSeparator);
    if (progress.Total > 0) {
        text += " de " + FormatBytesOneDecimal(progress.Total, kSpanishDecimalSeparator);
    }
    if (progress.Speed) {
        const auto perSecond =
            static_cast<std::int64_t>(std::llround(std::max(*progress.Speed, 0.0)));
        text += kSeparator + FormatBytesOneDecimal(perSecond, kSpanishDecimalSeparator) + "/s";
        // Added only when TransferSecondsLeft gives a value, that is, with a known total and a
        // speed above zero.
        if (const auto left = TransferSecondsLeft(progress)) {
            text += kSeparator + TimeLeftText(*left);
        }
    }
    return text;
}

void TransferSum::add(const TransferProgress& job, bool moving) {
    // Sticky: once any added job moves, the sum moves.
    moving_ = moving_ || moving;
    if (!job.Reported) {
        // A job with no report has no known size, so the summed total can no longer be trusted.
        everySized_ = false;
        return;
    }
    reported_ = true;
    done_ += job.Done;
    if (job.Total > 0) {
        // min keeps a job that went past its stated total from pushing the fraction beyond 1.
        sizedDone_ += std::min(job.Done, job.Total);
        sizedTotal_ += job.Total;
    } else {
        everySized_ = false;
    }
    // Finished jobs add no speed; the summed speed stays empty until a moving job has one.
    if (moving && job.Speed) {
        speed_ = speed_.value_or(0.0) + *job.Speed;
    }
}

TransferProgress TransferSum::figures() const {
    TransferProgress sum;
    sum.Reported = reported_;
    sum.Done = done_;
    // Example: job A has 10 of 100 MB and job B has 5 MB of an unknown size. figures() then has
    // Done 15 MB and Total 0, so no time left shows, while fraction() still gives 10/100 = 0.1
    // from A alone.
    sum.Total = everySized_ ? sizedTotal_ : 0;
    sum.Speed = speed_;
    return sum;
}

std::optional<double> TransferSum::fraction() const {
    if (sizedTotal_ <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(sizedDone_) / static_cast<double>(sizedTotal_);
}

} // namespace quenvo
