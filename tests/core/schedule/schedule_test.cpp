// The schedule as the console reads it and as a person and a tool read it back, and the
// Windows task built from it: what the scheduler is given, member by member.
#include "core/schedule/schedule.h"
#include "core/schedule/task_definition.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo::schedule {
namespace {

// A time-of-day input and the hour and minute expected from it, or nullopt where the text must be
// rejected.
struct TimeCase {
    const char* text;
    std::optional<std::pair<int, int>> parsed;
};

// Accepted texts have one or two hour digits from 0 to 23, a colon, then exactly two minute digits
// from 0 to 59. Anything else, such as a leading space, seconds or a sign, rejects the whole text.
TEST(ScheduleTest, TimesOfDayAreTwentyFourHourClockTimes) {
    const TimeCase cases[] = {
        {"03:00", std::pair{3, 0}}, {"3:05", std::pair{3, 5}}, {"23:59", std::pair{23, 59}},
        {"00:00", std::pair{0, 0}}, {"24:00", std::nullopt},   {"12:60", std::nullopt},
        {"12:5", std::nullopt},     {"123:00", std::nullopt},  {"12-00", std::nullopt},
        {"", std::nullopt},         {":30", std::nullopt},     {"1a:00", std::nullopt},
        {"12:00:00", std::nullopt}, {"-1:00", std::nullopt},   {" 3:00", std::nullopt},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(ParseTimeOfDay(c.text), c.parsed) << c.text;
    }
}

// Matching ignores case but takes only the three-letter English form.
TEST(ScheduleTest, DaysAreTheThreeLetterEnglishNames) {
    EXPECT_EQ(ParseWeekday("mon"), Weekday::Monday);
    EXPECT_EQ(ParseWeekday("SUN"), Weekday::Sunday);
    EXPECT_EQ(ParseWeekday("Wed"), Weekday::Wednesday);
    EXPECT_EQ(ParseWeekday("lun"), std::nullopt);
    EXPECT_EQ(ParseWeekday("monday"), std::nullopt);
    EXPECT_EQ(ParseWeekday(""), std::nullopt);
    // Casts 0 to 6 to Weekday, so the seven days must have those values; each short name must
    // parse back to its own day.
    for (int i = 0; i < 7; ++i) {
        const auto day = static_cast<Weekday>(i);
        EXPECT_EQ(ParseWeekday(WeekdayShortName(day)), day);
    }
}

TEST(ScheduleTest, APersonAndAToolReadTheSameSchedule) {
    // For a daily schedule the weekday is unused: the JSON has no day member and the text names
    // none.
    const Schedule daily{Frequency::Daily, Weekday::Monday, 3, 5, 0};
    EXPECT_EQ(ScheduleText(daily), "todos los días a las 03:05");
    EXPECT_EQ(ScheduleJson(daily),
              R"({"frequency": "daily", "time": "03:05", "randomDelayMinutes": 0})");
    const Schedule weekly{Frequency::Weekly, Weekday::Wednesday, 22, 30, 45};
    // The random delay appears in the text only when it is not zero.
    EXPECT_EQ(ScheduleText(weekly),
              "cada miércoles a las 22:30, con un retraso al azar de hasta 45 minutos");
    EXPECT_EQ(
        ScheduleJson(weekly),
        R"({"frequency": "weekly", "day": "wed", "time": "22:30", "randomDelayMinutes": 45})");
}

TEST(TaskDefinitionTest, TheTaskRunsTheUpdateAsSystemWithItsLimits) {
    const Schedule weekly{Frequency::Weekly, Weekday::Sunday, 4, 15, 90};
    // The install folder is passed with its trailing backslash, and the command is that folder
    // with quenvo-cli.exe appended; the start boundary joins the given date to the schedule's
    // time, with seconds at zero.
    const platform::ScheduledTask task =
        TaskDefinition(weekly, "C:\\Program Files\\Quenvo\\", "2026-12-18");
    EXPECT_EQ(task.folder, "\\Quenvo");
    EXPECT_EQ(task.name, "Actualizaciones");
    EXPECT_EQ(task.trigger, platform::TaskTriggerKind::Weekly);
    // The scheduler counts days from Sunday, 1.
    EXPECT_EQ(task.daysOfWeek, 1);
    EXPECT_EQ(task.startBoundary, "2026-12-18T04:15:00");
    // 90 minutes of delay become one hour and thirty minutes.
    EXPECT_EQ(task.randomDelay, "PT1H30M");
    EXPECT_EQ(task.command, "C:\\Program Files\\Quenvo\\quenvo-cli.exe");
    EXPECT_EQ(task.arguments, "upgrade --all --report-dir \"%ProgramData%\\Quenvo\\reports\"");
    // S-1-5-18 is the well-known SID of the LocalSystem account.
    EXPECT_EQ(task.userId, "S-1-5-18");
    EXPECT_TRUE(task.highestRunLevel);
    EXPECT_TRUE(task.startWhenAvailable);
    EXPECT_EQ(task.executionTimeLimit, "PT8H");
    EXPECT_FALSE(task.description.empty());
}

// Builds a task from each schedule and reads it back. The delays cover zero, a whole day (1440,
// PT24H), just under an hour (59) and just over one (61, PT1H1M).
TEST(TaskDefinitionTest, EveryScheduleComesBackFromItsTask) {
    const Schedule cases[] = {
        {Frequency::Daily, Weekday::Monday, 0, 0, 0},
        {Frequency::Daily, Weekday::Monday, 23, 59, 1440},
        {Frequency::Weekly, Weekday::Monday, 3, 0, 30},
        {Frequency::Weekly, Weekday::Tuesday, 12, 1, 59},
        {Frequency::Weekly, Weekday::Saturday, 6, 45, 61},
        {Frequency::Weekly, Weekday::Sunday, 18, 5, 0},
    };
    for (const Schedule& schedule : cases) {
        const platform::ScheduledTask task = TaskDefinition(schedule, "C:\\Q\\", "2027-01-02");
        // A daily task has no days mask; a weekly one has a nonzero mask.
        EXPECT_EQ(task.daysOfWeek == 0, schedule.frequency == Frequency::Daily);
        EXPECT_EQ(ScheduleOfTask(task), schedule) << ScheduleText(schedule);
    }
}

// Starts from a valid weekly task and breaks one member at a time; each break must make
// ScheduleOfTask give nullopt rather than a partial schedule.
TEST(TaskDefinitionTest, ATaskNotLikeOursHasNoSchedule) {
    platform::ScheduledTask task =
        TaskDefinition({Frequency::Weekly, Weekday::Monday, 3, 0, 0}, "C:\\Q\\", "2027-01-02");
    // Two day bits at once, Monday and Tuesday in the scheduler's mask, do not describe a single
    // weekly day.
    task.daysOfWeek = 2 | 4;
    EXPECT_EQ(ScheduleOfTask(task), std::nullopt);
    task.daysOfWeek = 2;
    // With one day again, a delay of 30 seconds is not a whole number of minutes.
    task.randomDelay = "PT30S";
    EXPECT_EQ(ScheduleOfTask(task), std::nullopt);
    task.randomDelay.clear();
    task.startBoundary = "yesterday";
    EXPECT_EQ(ScheduleOfTask(task), std::nullopt);
}

// XmlDuration writes an empty string for no delay and otherwise hours and minutes. DurationMinutes
// reads days, hours, minutes and seconds, but only in that order, only for whole-minute totals,
// and only with digits before each unit.
TEST(TaskDefinitionTest, DurationsAreXmlDurations) {
    EXPECT_EQ(XmlDuration(0), "");
    EXPECT_EQ(XmlDuration(5), "PT5M");
    EXPECT_EQ(XmlDuration(60), "PT1H");
    EXPECT_EQ(XmlDuration(1440), "PT24H");
    const std::pair<const char*, std::optional<int>> read[] = {
        {"PT30M", 30},           {"PT8H", 480},
        {"PT1H5M", 65},          {"P1D", 1440},
        {"PT1800S", 30},         {"P1DT1M", 1441},
        {"PT90S", std::nullopt}, {"PT", std::nullopt},
        {"P", std::nullopt},     {"PT5", std::nullopt},
        {"T5M", std::nullopt},   {"PT5X", std::nullopt},
        {"PTM", std::nullopt},   {"PT1H1D", std::nullopt},
    };
    for (const auto& [text, minutes] : read) {
        EXPECT_EQ(DurationMinutes(text), minutes) << text;
    }
}

} // namespace
} // namespace quenvo::schedule
