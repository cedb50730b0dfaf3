// A folder of reports named after their runs' start times: unique names within a second,
// also against another process, the last 30 kept, nothing else in the folder touched.
#include "core/report/report_folder.h"
#include "support/sandbox.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::report {
namespace {

namespace fs = std::filesystem;
using test::SandboxTest;

class ReportFolderTest : public SandboxTest {
  protected:
    void SetUp() override {
        // zone_ is a member, built before SetUp runs, so this tzset already sees TZ=UTC0. The
        // local time the C library reports then equals UTC.
        tzset();
        fs::create_directories(folder());
    }
    void TearDown() override { tzset(); }
    std::string folder() const { return sandbox.path("reports"); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder())) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // "UTC0" reads the same in the POSIX and the Windows C library.
    test::ScopedEnv zone_{"TZ", "UTC0"};
};

// 2026-12-18 03:20:05 UTC.
constexpr std::time_t kStart = 1797564005;

TEST_F(ReportFolderTest, ReportsAreNamedByTheirStartAndNeverCollide) {
    // Eleven reservations fall in the same second. The first has no suffix, the second gets -2 and
    // the eleventh -11, and no name ever takes -1.
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i) {
        const std::optional<std::string> path = ReserveReportFile(folder(), kStart);
        ASSERT_TRUE(path);
        paths.push_back(fs::path(*path).filename().string());
    }
    EXPECT_EQ(paths[0], "quenvo-report-20261218-032005.json");
    EXPECT_EQ(paths[1], "quenvo-report-20261218-032005-2.json");
    EXPECT_EQ(paths[10], "quenvo-report-20261218-032005-11.json");
    // Newest first, by number within the second, not by the order of the characters.
    const std::vector<std::string> newest = ReportsNewestFirst(folder());
    ASSERT_EQ(newest.size(), 11U);
    for (std::size_t i = 0; i < newest.size(); ++i) {
        // newest[i] is paths[10 - i], so -11 comes first and the bare name last. Sorted as plain
        // text, -11 would instead fall before -2.
        EXPECT_EQ(fs::path(newest[i]).filename().string(), paths[10 - i]);
    }
    // The reserved file is empty: the report takes its place.
    EXPECT_EQ(fs::file_size(folder() + "/" + paths[0]), 0U);
}

TEST_F(ReportFolderTest, ANamePlantedAsALinkIsNotFollowed) {
    const std::string target = sandbox.write("elsewhere.json", "theirs");
    // A symlink already at the first name counts as taken, so the reservation moves on to -2 and
    // the link's target keeps its contents.
    fs::create_symlink(target, folder() + "/quenvo-report-20261218-032005.json");
    const std::optional<std::string> path = ReserveReportFile(folder(), kStart);
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(*path).filename().string(), "quenvo-report-20261218-032005-2.json");
    EXPECT_EQ(test::ReadFile(target), "theirs");
}

TEST_F(ReportFolderTest, TheLastThirtyAreKeptAndNothingElseIsTouched) {
    std::string own;
    for (int i = 0; i < 40; ++i) {
        // A minute apart, and some within the same second.
        own = *ReserveReportFile(folder(), kStart + (i / 2) * 60);
    }
    // Each name breaks the report pattern in some way: a -1 or leading-zero suffix, a short date,
    // or a different prefix and ending. RemoveOldReports must leave them all.
    const std::vector<std::string> others = {"notes.txt",
                                             "quenvo-report-latest.json",
                                             "quenvo-report-20261218-032005-1.json",
                                             "quenvo-report-20261218-032005-02.json",
                                             "quenvo-report-2026121-0320055.json",
                                             "quenvo-2026-12-18_03-20-05-1.log"};
    for (const std::string& name : others) {
        sandbox.write("reports/" + name, "keep");
    }
    // These two names do fit the pattern, but one is a folder and the other a link. Both must
    // survive, and so must the link target's contents.
    fs::create_directory(folder() + "/quenvo-report-20200101-000000.json");
    const std::string target = sandbox.write("target.json", "theirs");
    fs::create_symlink(target, folder() + "/quenvo-report-20200101-000001.json");

    RemoveOldReports(folder(), own);

    const std::vector<std::string> newest = ReportsNewestFirst(folder());
    // Exactly kKeptReports regular reports remain. The 2020 folder and link are not among them, or
    // they would sort last instead of 032505.
    ASSERT_EQ(newest.size(), kKeptReports);
    EXPECT_EQ(newest.front(), own);
    // The oldest kept is the 11th made: minute 5, its first name.
    EXPECT_EQ(fs::path(newest.back()).filename().string(), "quenvo-report-20261218-032505.json");
    for (const std::string& name : others) {
        EXPECT_TRUE(fs::exists(folder() + "/" + name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(folder() + "/quenvo-report-20200101-000000.json"));
    EXPECT_TRUE(fs::is_symlink(folder() + "/quenvo-report-20200101-000001.json"));
    EXPECT_EQ(test::ReadFile(target), "theirs");
}

TEST_F(ReportFolderTest, TheRunsOwnReportIsKeptWhenTheClockWentBack) {
    // Thirty-five reports one minute apart. Then the run's own report, dated one day earlier, is
    // the oldest by name.
    for (int i = 0; i < 35; ++i) {
        ReserveReportFile(folder(), kStart + i * 60);
    }
    const std::string own = *ReserveReportFile(folder(), kStart - 86400);
    RemoveOldReports(folder(), own);
    // own survives, and the total still ends at kKeptReports, so own takes one of the kept places
    // in place of a newer report.
    EXPECT_TRUE(fs::exists(own));
    EXPECT_EQ(ReportsNewestFirst(folder()).size(), kKeptReports);
}

TEST(ReportFileNameTest, OnlyTheStoresOwnNamesAreReports) {
    // Accepted suffixes run from -2 upward with up to nine digits. Rejected: -1, -0, an empty or
    // non-digit suffix, ten digits, an underscore separator, a .tmp ending, a non-digit date and a
    // missing quenvo- prefix.
    EXPECT_TRUE(IsReportFileName("quenvo-report-20261218-032005.json"));
    EXPECT_TRUE(IsReportFileName("quenvo-report-20261218-032005-2.json"));
    EXPECT_TRUE(IsReportFileName("quenvo-report-20261218-032005-123456789.json"));
    for (const char* name :
         {"quenvo-report-20261218-032005-1.json", "quenvo-report-20261218-032005-0.json",
          "quenvo-report-20261218-032005-.json", "quenvo-report-20261218_032005.json",
          "quenvo-report-20261218-032005.json.tmp", "quenvo-report-2026121a-032005.json",
          "quenvo-report-20261218-032005-1234567890.json", "report-20261218-032005.json",
          "quenvo-report-20261218-032005-2x.json"}) {
        EXPECT_FALSE(IsReportFileName(name)) << name;
    }
}

} // namespace
} // namespace quenvo::report
