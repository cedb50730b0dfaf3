/*
 * Replays progress reports of bytes done, total size and time through UpdateTransferProgress. The
 * speed is a time-weighted moving average of the rate between consecutive reports.
 * TransferSecondsLeft, TimeLeftText, TransferProgressText and TransferFraction derive what is
 * shown from that state. TransferSum adds several jobs into one figure for the run, and
 * FinishTransferProgress fixes a completed job. MB and KB come from the test's byte units, and the
 * texts show them as "MB" with a decimal comma.
 */
#include "core/jobs/transfer_progress.h"
#include "support/byte_units.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {
namespace {

using std::chrono::milliseconds;

using test::KB;
using test::MB;

// One report: bytes done of the total, at a time in milliseconds.
struct Report {
    std::int64_t Done;
    std::int64_t Total;
    std::int64_t AtMs;
};

// Starts from an empty progress and applies the reports in order, as a worker would send them.
TransferProgress Replay(const std::vector<Report>& reports) {
    TransferProgress progress;
    for (const Report& r : reports) {
        UpdateTransferProgress(progress, r.Done, r.Total, milliseconds(r.AtMs));
    }
    return progress;
}

TEST(TransferProgressTest, TheSpeedIsATimeWeightedMovingAverageOfTheReportsRates) {
    // The weight of a new rate after `seconds`: 1 - e^(-seconds / 5).
    const auto weight = [](double seconds) { return 1.0 - std::exp(-seconds / 5.0); };
    // Traced: in "a burst", the rates are 1 MB/s and then 3 MB/s over 1 s, so the average moves by
    // weight(1) times the 2 MB/s gap. In "a longer gap", 3 MB arrive over 3 s, which is 1 MB/s
    // again, so the average does not move. In "a pause", 100 KB arrive over 10 s, which is 10
    // KB/s.
    const struct {
        const char* Name;
        std::vector<Report> Reports;
        std::optional<double> Speed;
    } cases[] = {
        {"no report", {}, std::nullopt},
        // The first report may count a resumed file's bytes: it only starts the measure.
        {"one report", {{40 * MB, 100 * MB, 1000}}, std::nullopt},
        {"the first rate as it is", {{0, 100 * MB, 1000}, {MB, 100 * MB, 2000}}, double(MB)},
        {"a resumed file counts from its first report",
         {{40 * MB, 100 * MB, 1000}, {41 * MB, 100 * MB, 3000}},
         MB / 2.0},
        {"a burst moves the average by its weight",
         {{0, 0, 1000}, {MB, 0, 2000}, {4 * MB, 0, 3000}},
         MB + weight(1) * (3 * MB - MB)},
        {"a longer gap weighs more",
         {{0, 0, 1000}, {MB, 0, 2000}, {MB + 3 * MB, 0, 5000}},
         MB + weight(3) * (MB - MB)},
        {"a pause between attempts lowers it",
         {{0, 0, 1000}, {MB, 0, 2000}, {MB + 100 * KB, 0, 12000}},
         MB + weight(10) * (10 * KB - MB)},
        {"two reports in one instant give no rate",
         {{0, 0, 1000}, {MB, 0, 1000}, {2 * MB, 0, 3000}},
         double(MB)},
        {"a file written again from its start keeps the speed and measures anew",
         {{0, 0, 1000}, {2 * MB, 0, 2000}, {KB, 0, 3000}, {KB + MB, 0, 4000}},
         2 * MB + weight(1) * (MB - 2 * MB)},
    };
    // In "two reports in one instant", the zero-length gap gives no rate, so the first rate is 2
    // MB over 2 s. When Done falls below the last report, the speed is kept and the next rate is
    // measured from the lower figure.
    for (const auto& c : cases) {
        const TransferProgress progress = Replay(c.Reports);
        ASSERT_EQ(progress.Speed.has_value(), c.Speed.has_value()) << c.Name;
        if (c.Speed) {
            // The tolerance is relative, plus a tiny absolute part for expected speeds near zero.
            EXPECT_NEAR(*progress.Speed, *c.Speed, 1e-6 * *c.Speed + 1e-9) << c.Name;
        }
    }
}

TEST(TransferProgressTest, TheTimeLeftNeedsTheSizeAndASpeed) {
    // Traced for "27 s": 1 MB/s, then 17 MB over 17 s, keeps the speed at 1 MB/s, and 27 MB
    // remain. A remaining 1 MB at 3 MB/s is a third of a second and rounds up to 1. Zero speed
    // gives no time. A rate of 1 byte per second is capped at 366 days.
    const struct {
        const char* Name;
        std::vector<Report> Reports;
        std::optional<std::int64_t> Seconds;
    } cases[] = {
        {"27 s at 1 MB/s",
         {{0, 45 * MB, 1000}, {MB, 45 * MB, 2000}, {18 * MB, 45 * MB, 19000}},
         27},
        {"a part of a second is a whole second", {{0, 10 * MB, 1000}, {9 * MB, 10 * MB, 4000}}, 1},
        {"unknown size", {{0, 0, 1000}, {MB, 0, 2000}}, std::nullopt},
        {"no speed yet", {{MB, 45 * MB, 1000}}, std::nullopt},
        {"a standstill", {{MB, 45 * MB, 1000}, {MB, 45 * MB, 2000}}, std::nullopt},
        {"all there", {{0, MB, 1000}, {MB, MB, 2000}}, 0},
        {"a year at most",
         {{0, 1000 * 1000 * MB, 1000}, {1, 1000 * 1000 * MB, 2000}},
         366LL * 24 * 3600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransferSecondsLeft(Replay(c.Reports)), c.Seconds) << c.Name;
    }
}

TEST(TransferProgressTest, TimesLeftInSpanish) {
    // Under a minute shows seconds only. Under an hour shows minutes, and the seconds only when
    // they are not zero. From an hour on shows hours and minutes, so 3659 s is "1 h". Negative
    // values show as 0 s.
    const struct {
        std::int64_t Seconds;
        const char* Text;
    } cases[] = {
        {0, "quedan 0 s"},
        {1, "quedan 1 s"},
        {27, "quedan 27 s"},
        {59, "quedan 59 s"},
        {60, "quedan 1 min"},
        {185, "quedan 3 min 5 s"},
        {3599, "quedan 59 min 59 s"},
        {3600, "quedan 1 h"},
        {3659, "quedan 1 h"},
        {7800, "quedan 2 h 10 min"},
        {100 * 3600, "quedan 100 h"},
        {-3, "quedan 0 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeLeftText(c.Seconds), c.Text) << c.Seconds;
    }
}

TEST(TransferProgressTest, TheProgressLineShowsWhatIsKnown) {
    // 1.2 MiB/s over the last second, 12.3 MiB of 45 MiB: 27.25 s, shown as 28.
    const std::int64_t done = 12 * MB + 3 * MB / 10;
    const std::int64_t rate = 6 * MB / 5;
    // In "small figures", 300 bytes arrive in 1 s and 600 remain, giving 2 s. A standstill shows
    // "0 Bytes/s" and no time left. In "large figures", 3067 MB remain at 5 MB/s, which is 613.4
    // s, rounded up to 614, shown as "10 min 14 s".
    const struct {
        const char* Name;
        std::vector<Report> Reports;
        const char* Text;
    } cases[] = {
        {"before any report", {}, ""},
        {"the first report", {{done, 45 * MB, 1000}}, "12,3 MB de 45,0 MB"},
        {"with a speed",
         {{done - rate, 45 * MB, 1000}, {done, 45 * MB, 2000}},
         "12,3 MB de 45,0 MB · 1,2 MB/s · quedan 28 s"},
        {"an unknown size has no time left",
         {{done - rate, 0, 1000}, {done, 0, 2000}},
         "12,3 MB · 1,2 MB/s"},
        {"small figures",
         {{0, 900, 1000}, {300, 900, 2000}},
         "300 Bytes de 900 Bytes · 300 Bytes/s · quedan 2 s"},
        {"a standstill",
         {{3 * MB, 4 * MB, 1000}, {3 * MB, 4 * MB, 3000}},
         "3,0 MB de 4,0 MB · 0 Bytes/s"},
        {"large figures",
         {{0, 3 * 1024 * MB, 1000}, {5 * MB, 3 * 1024 * MB, 2000}},
         "5,0 MB de 3,0 GB · 5,0 MB/s · quedan 10 min 14 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransferProgressText(Replay(c.Reports)), c.Text) << c.Name;
    }
}

TEST(TransferProgressTest, AFinishedDownloadIsWholeAndStill) {
    TransferProgress sized = Replay({{0, 45 * MB, 1000}, {44 * MB, 45 * MB, 2000}});
    // Done becomes the total and the speed is cleared, so the text keeps only the sizes.
    FinishTransferProgress(sized);
    EXPECT_EQ(sized.Done, 45 * MB);
    EXPECT_EQ(TransferFraction(sized), 1.0);
    EXPECT_FALSE(sized.Speed);
    EXPECT_EQ(TransferProgressText(sized), "45,0 MB de 45,0 MB");
    // Without a size, what arrived is the size.
    TransferProgress unsized = Replay({{0, 0, 1000}, {3 * MB, 0, 2000}});
    // Without a known size, the bytes that arrived become the total.
    FinishTransferProgress(unsized);
    EXPECT_EQ(unsized.Total, 3 * MB);
    EXPECT_EQ(TransferFraction(unsized), 1.0);
}

TEST(TransferProgressTest, TheFractionIsKeptBetweenNoneAndAll) {
    const struct {
        std::int64_t Done;
        std::int64_t Total;
        std::optional<double> Fraction;
    } cases[] = {
        {0, 100, 0.0},   {25, 100, 0.25},       {100, 100, 1.0},
        {150, 100, 1.0}, {10, 0, std::nullopt}, {10, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransferFraction(Replay({{c.Done, c.Total, 1000}})), c.Fraction)
            << c.Done << " of " << c.Total;
    }
}

TEST(TransferProgressTest, ARunsSumAddsBytesAndTheSpeedsOfTheMovingJobs) {
    const TransferProgress first = Replay({{0, 10 * MB, 1000}, {MB, 10 * MB, 2000}});
    const TransferProgress second = Replay({{0, 30 * MB, 1000}, {3 * MB, 30 * MB, 2000}});
    TransferProgress done = Replay({{0, 20 * MB, 1000}, {10 * MB, 20 * MB, 2000}});
    FinishTransferProgress(done);
    const TransferProgress unsized = Replay({{0, 0, 1000}, {4 * MB, 0, 2000}});

    TransferSum sum;
    EXPECT_EQ(TransferProgressText(sum.figures()), "");
    EXPECT_FALSE(sum.fraction());
    EXPECT_FALSE(sum.moving());
    // Added as not moving, the finished job gives bytes and size to the sum but does not make it
    // moving.
    sum.add(done, false);
    EXPECT_FALSE(sum.moving());
    sum.add(first, true);
    EXPECT_TRUE(sum.moving());
    sum.add(second, true);
    // 4 MiB of 60 plus the 20 done, at 4 MiB/s: 36 MiB in 9 s.
    EXPECT_EQ(TransferProgressText(sum.figures()), "24,0 MB de 60,0 MB · 4,0 MB/s · quedan 9 s");
    EXPECT_DOUBLE_EQ(*sum.fraction(), 24.0 / 60.0);
    EXPECT_EQ(sum.sizedDone(), 24 * MB);
    EXPECT_EQ(sum.sizedTotal(), 60 * MB);

    // A job without a size: its bytes and speed count, the total and the time left go; the
    // bar keeps to the jobs whose size is known.
    sum.add(unsized, true);
    EXPECT_EQ(TransferProgressText(sum.figures()), "28,0 MB · 8,0 MB/s");
    EXPECT_DOUBLE_EQ(*sum.fraction(), 24.0 / 60.0);
    // So does a job that has not reported yet.
    TransferSum waiting;
    waiting.add(second, true);
    // A default progress has no report, so it has no size, and it removes the total from the
    // figures just as an unsized job does.
    waiting.add(TransferProgress{}, true);
    EXPECT_EQ(TransferProgressText(waiting.figures()), "3,0 MB · 3,0 MB/s");
}

} // namespace
} // namespace quenvo
