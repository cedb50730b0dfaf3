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
        const char* Status;
    } cases[] = {
        {1, 3, "descargando 33%"},  {1, 8, "descargando 12%"},        {3, 8, "descargando 38%"},
        {1, 2, "descargando 50%"},  {1, 200, "descargando 0%"},       {3, 200, "descargando 2%"},
        {5, 5, "descargando 100%"}, {2000, 1000, "descargando 200%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadPercentStatus(c.Current, c.Total), c.Status)
            << c.Current << "/" << c.Total;
    }
}

TEST(InstallJobTest, ColumnsShowTheTextsInRecordOrder) {
    TInstallJob job;
    job.SoftwareName = "A";
    job.Status = "descargando";
    job.DownloadDone = "0";
    job.Flag10 = "z";
    EXPECT_EQ(*job.text(0), "A");
    EXPECT_EQ(*job.text(3), "descargando");
    EXPECT_EQ(*job.text(8), "0");
    EXPECT_EQ(*job.text(13), "z");
    EXPECT_EQ(job.text(14), nullptr);
    EXPECT_EQ(job.text(-1), nullptr);
    EXPECT_STREQ(TInstallJob::columnCaption(3), "estado");
    EXPECT_STREQ(TInstallJob::columnCaption(13), "flag10");

    JobList list;
    list.append().Url = "http://a";
    list.append().Url = "http://a";
    EXPECT_EQ(list.findByUrl("http://a"), &list.at(0));
    EXPECT_EQ(list.findByUrl("HTTP://a"), nullptr);
}

} // namespace
} // namespace quenvo
