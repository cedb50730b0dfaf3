// The next start of a schedule, counted in a time zone with a clock change as the system's
// scheduler counts it.
#include "core/schedule/next_run.h"
#include "platform/clock.h"
#include "support/sandbox.h"

#include <ctime>
#include <gtest/gtest.h>

namespace quenvo::schedule {
namespace {

class NextRunTest : public ::testing::Test {
  protected:
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }

    // Madrid keeps summer time from the last Sunday of March (2:00 becomes 3:00) to the last
    // Sunday of October.
    test::ScopedEnv zone_{"TZ", "Europe/Madrid"};
};

std::time_t Local(int year, int month, int day, int hour, int minute) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_isdst = -1;
    return std::mktime(&when);
}

struct NextCase {
    const char* what;
    Schedule schedule;
    std::time_t now;
    std::time_t next;
};

TEST_F(NextRunTest, TheNextStartIsTheFirstAfterNow) {
    const Schedule daily3{Frequency::Daily, Weekday::Monday, 3, 0, 30};
    const Schedule friday3{Frequency::Weekly, Weekday::Friday, 3, 0, 0};
    const Schedule sunday0{Frequency::Weekly, Weekday::Sunday, 0, 0, 0};
    // 2026-12-18 is a Friday.
    const NextCase cases[] = {
        {"later today", daily3, Local(2026, 12, 18, 1, 0), Local(2026, 12, 18, 3, 0)},
        {"at the start: the next", daily3, Local(2026, 12, 18, 3, 0), Local(2026, 12, 19, 3, 0)},
        {"past today", daily3, Local(2026, 12, 18, 3, 1), Local(2026, 12, 19, 3, 0)},
        {"new year", daily3, Local(2026, 12, 31, 23, 0), Local(2027, 1, 1, 3, 0)},
        {"this friday", friday3, Local(2026, 12, 18, 2, 59), Local(2026, 12, 18, 3, 0)},
        {"next friday", friday3, Local(2026, 12, 18, 3, 0), Local(2026, 12, 25, 3, 0)},
        {"sunday from friday", sunday0, Local(2026, 12, 18, 12, 0), Local(2026, 12, 20, 0, 0)},
        {"sunday at sunday midnight", sunday0, Local(2026, 12, 20, 0, 0),
         Local(2026, 12, 27, 0, 0)},
    };
    for (const NextCase& c : cases) {
        EXPECT_EQ(NextRun(c.schedule, c.now), c.next) << c.what;
    }
}

TEST_F(NextRunTest, ClockChangesMoveTheStartByTheirHourOnly) {
    // 3:00 local both sides of the spring change: 23 hours apart in real time.
    const Schedule daily3{Frequency::Daily, Weekday::Monday, 3, 0, 0};
    const std::time_t saturday = *NextRun(daily3, Local(2026, 3, 28, 1, 0));
    const std::time_t sunday = *NextRun(daily3, saturday);
    EXPECT_EQ(sunday - saturday, 23 * 3600);
    std::tm local{};
    ASSERT_TRUE(platform::localTime(sunday, local));
    EXPECT_EQ(local.tm_hour, 3);
    EXPECT_EQ(local.tm_mday, 29);
    // 2:30 does not exist that Sunday: the run is still that morning, not skipped.
    const Schedule daily230{Frequency::Daily, Weekday::Monday, 2, 30, 0};
    const std::time_t skipped = *NextRun(daily230, Local(2026, 3, 29, 1, 0));
    EXPECT_GT(skipped, Local(2026, 3, 29, 1, 0));
    EXPECT_LT(skipped, Local(2026, 3, 29, 5, 0));
    // The autumn change repeats 2:00-3:00: 25 hours between the two 3:00 starts.
    const std::time_t before = *NextRun(daily3, Local(2026, 10, 24, 1, 0));
    EXPECT_EQ(*NextRun(daily3, before) - before, 25 * 3600);
}

} // namespace
} // namespace quenvo::schedule
