/*
 * Checks the job record: DownloadPercentage rounding, the text of each column as shaped by a
 * wording callback, the phase flags set by JoinRun, MarkDownloadDone and LeaveRun, the column
 * captions, and URL lookup in JobList.
 */
#include "core/jobs/install_job.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace quenvo {
namespace {

TEST(InstallJobTest, PercentagesRoundHalvesToEven) {
    const struct {
        std::int64_t Current;
        std::int64_t Total;
        std::int64_t Percent;
    } cases[] = {
        {1, 3, 33},  {1, 8, 12},  {3, 8, 38},  {1, 2, 50},
        {1, 200, 0}, {3, 200, 2}, {5, 5, 100}, {2000, 1000, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadPercentage(c.Current, c.Total), c.Percent) << c.Current << "/" << c.Total;
    }
}

// Words a status as its enumerator's number and the percentage, so that the test sees what
// the column hands to the program's wording.
std::string numberedWording(JobStatus status, std::optional<std::int64_t> percent) {
    // For example, Downloading with 42 percent words as "1/42", and Cancelled words as "2".
    return std::to_string(static_cast<int>(status)) +
           (percent ? "/" + std::to_string(*percent) : "");
}

TEST(InstallJobTest, ColumnsShowTheTextsInRecordOrder) {
    TInstallJob job;
    job.SoftwareName = "A";
    job.Url = "u";
    job.FileName = "f";
    job.Status = JobStatus::Downloading;
    job.InstallKind = "1";
    job.InstallArgs = "/S";
    job.Flag3 = "3";
    job.Flag6 = "6";
    job.Flag7 = "7";
    job.Flag8 = "8";
    job.Flag9 = "9";
    job.Flag10 = "z";
    // Column 3 is the status through the wording, here "1". Columns 7 and 8 are the phase flags,
    // which are empty before the job joins a run.
    const char* const expected[TInstallJob::kTextCount] = {"A", "u", "f", "1", "1", "/S", "3",
                                                           "",  "",  "6", "7", "8", "9",  "z"};
    for (int column = 0; column < TInstallJob::kTextCount; ++column) {
        EXPECT_EQ(job.text(column, &numberedWording), expected[column]) << column;
    }
    // 14 equals kTextCount, one past the last column; it and -1 give no text.
    EXPECT_EQ(job.text(14, &numberedWording), std::nullopt);
    EXPECT_EQ(job.text(-1, &numberedWording), std::nullopt);

    // The percentage reaches the wording while the job downloads, and only then.
    job.DownloadPercent = 42;
    EXPECT_EQ(job.text(3, &numberedWording), "1/42");
    job.Status = JobStatus::Cancelled;
    EXPECT_EQ(job.text(3, &numberedWording), "2");

    // The phase shows as the design's flags, "flag4" and "flag5".
    const std::pair<void (*)(TInstallJob&), std::pair<const char*, const char*>> phases[] = {
        {&JoinRun, {"1", "0"}},
        {&MarkDownloadDone, {"1", "1"}},
        {&LeaveRun, {"0", "1"}},
    };
    // Each step acts on the same job, so the flags build on one another: joined, then done, then
    // left.
    for (const auto& [step, flags] : phases) {
        step(job);
        EXPECT_EQ(job.text(7, &numberedWording), flags.first);
        EXPECT_EQ(job.text(8, &numberedWording), flags.second);
    }
    // A job that joins a run and leaves it before its download is done shows both flags as "0". It
    // still counts as pending, but is no longer wanted.
    TInstallJob stopped;
    JoinRun(stopped);
    LeaveRun(stopped);
    EXPECT_EQ(stopped.text(7, &numberedWording), "0");
    EXPECT_EQ(stopped.text(8, &numberedWording), "0");
    EXPECT_TRUE(HasLeftRun(stopped));
    EXPECT_TRUE(IsDownloadPending(stopped));
    EXPECT_FALSE(IsDownloadWanted(stopped));
    EXPECT_FALSE(IsDownloadDone(stopped));
    EXPECT_STREQ(TInstallJob::columnCaption(3), "estado");
    EXPECT_STREQ(TInstallJob::columnCaption(13), "flag10");

    JobList list;
    list.append().Url = "http://a";
    list.append().Url = "http://a";
    // With duplicate URLs the first job is returned, and the match is case-sensitive.
    EXPECT_EQ(list.findByUrl("http://a"), &list.at(0));
    EXPECT_EQ(list.findByUrl("HTTP://a"), nullptr);
}

} // namespace
} // namespace quenvo
