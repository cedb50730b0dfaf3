// The scheduled update's task registered through the Task Scheduler's COM interface and read
// back, through the interface and from the task file the scheduler keeps. Every member the
// store gives must come back as given, unless the scheduler says it did not keep or cannot
// give it (Wine keeps less than Windows: the test names what it kept).
#include "core/schedule/task_definition.h"
#include "platform/scheduled_task.h"
#include "win_test_support.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>

namespace quenvo {
namespace {

using platform::RegisteredTask;
using platform::ScheduledTask;

bool Unread(const RegisteredTask& read, const std::string& member) {
    const std::string list = ", " + read.unread + ",";
    return list.find(", " + member + ",") != std::string::npos;
}

bool NotKept(const platform::TaskRegistration& registration, const std::string& member) {
    return std::find(registration.notKept.begin(), registration.notKept.end(), member) !=
           registration.notKept.end();
}

// The task's file, as the scheduler writes it in the Tasks folder (UTF-16 on Windows and
// Wine), as UTF-8; empty when there is none.
std::string TaskFile() {
    std::array<wchar_t, MAX_PATH> system{};
    GetSystemDirectoryW(system.data(), MAX_PATH);
    std::ifstream in(std::filesystem::path(system.data()) / L"Tasks" / L"Quenvo" /
                         L"Actualizaciones",
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    if (raw.size() < 2 || raw[0] != '\xff' || raw[1] != '\xfe') {
        return raw;
    }
    std::wstring wide((raw.size() - 2) / 2, L'\0');
    std::memcpy(wide.data(), raw.data() + 2, wide.size() * 2);
    return platform::win32::narrow(wide);
}

class ScheduledTaskWin32Test : public ::testing::Test {
  protected:
    void SetUp() override { removeTask(); }
    void TearDown() override { removeTask(); }
    static void removeTask() {
        std::string error;
        EXPECT_TRUE(
            platform::removeScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error))
            << error;
    }
};

TEST_F(ScheduledTaskWin32Test, TheDailyTaskIsRegisteredAndReadBack) {
    const ScheduledTask task =
        schedule::TaskDefinition({schedule::Frequency::Daily, schedule::Weekday::Monday, 3, 30, 45},
                                 "C:\\Program Files\\Quenvo\\", "2026-12-18");
    const platform::TaskRegistration registration = platform::registerScheduledTask(task);
    ASSERT_EQ(registration.error, "");
    for (const std::string& member : registration.notKept) {
        std::cout << "not kept by this scheduler: " << member << "\n";
    }

    std::string error;
    const std::optional<RegisteredTask> read =
        platform::readScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(error, "");
    std::cout << "not given back by this scheduler: " << read->unread << "\n";
    const ScheduledTask& back = read->task;
    // What every scheduler keeps, Wine 8 included.
    EXPECT_EQ(back.description, task.description);
    EXPECT_TRUE(back.startWhenAvailable);
    EXPECT_EQ(back.executionTimeLimit, "PT8H");
    // The rest as given, or named as not given back.
    EXPECT_TRUE(back.userId == "S-1-5-18" || Unread(*read, "userId")) << back.userId;
    EXPECT_TRUE(back.highestRunLevel || NotKept(registration, "el nivel de ejecución más alto") ||
                Unread(*read, "runLevel"));
    if (!Unread(*read, "triggers")) {
        EXPECT_EQ(back.trigger, platform::TaskTriggerKind::Daily);
        EXPECT_EQ(back.startBoundary.substr(0, 19), "2026-12-18T03:30:00");
        EXPECT_TRUE(back.randomDelay == "PT45M" || NotKept(registration, "el retraso al azar"));
    }
    if (!Unread(*read, "actions")) {
        EXPECT_EQ(back.command, "C:\\Program Files\\Quenvo\\quenvo-cli.exe");
        EXPECT_EQ(back.arguments, "upgrade --all --report-dir \"%ProgramData%\\Quenvo\\reports\"");
    }
    if (read->unread.empty()) {
        EXPECT_EQ(
            schedule::ScheduleOfTask(back),
            (schedule::Schedule{schedule::Frequency::Daily, schedule::Weekday::Monday, 3, 30, 45}));
        EXPECT_TRUE(read->nextRunTime);
    }

    // The scheduler's own file holds the task, in its own words.
    const std::string file = TaskFile();
    EXPECT_NE(file.find("<StartWhenAvailable>true</StartWhenAvailable>"), std::string::npos)
        << file;
    EXPECT_NE(file.find("<ExecutionTimeLimit>PT8H</ExecutionTimeLimit>"), std::string::npos);
    EXPECT_NE(file.find("Quenvo"), std::string::npos);
}

TEST_F(ScheduledTaskWin32Test, AnotherScheduleReplacesTheTaskAndRemovalLeavesNone) {
    const ScheduledTask first = schedule::TaskDefinition(
        {schedule::Frequency::Daily, schedule::Weekday::Monday, 1, 0, 0}, "C:\\Q\\", "2026-12-18");
    ASSERT_EQ(platform::registerScheduledTask(first).error, "");
    ScheduledTask second = schedule::TaskDefinition(
        {schedule::Frequency::Daily, schedule::Weekday::Monday, 2, 0, 0}, "C:\\Q\\", "2026-12-18");
    second.description = "Otra descripción";
    ASSERT_EQ(platform::registerScheduledTask(second).error, "");
    std::string error;
    std::optional<RegisteredTask> read =
        platform::readScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->task.description, "Otra descripción");

    ASSERT_TRUE(platform::removeScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error))
        << error;
    read = platform::readScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, "");
    EXPECT_EQ(TaskFile(), "");
    // Removing what is not there is no failure.
    EXPECT_TRUE(platform::removeScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error))
        << error;
}

TEST_F(ScheduledTaskWin32Test, AWeeklyTaskIsRegisteredOrRefusedWithTheReason) {
    const ScheduledTask task = schedule::TaskDefinition(
        {schedule::Frequency::Weekly, schedule::Weekday::Wednesday, 4, 0, 0}, "C:\\Q\\",
        "2026-12-18");
    const platform::TaskRegistration registration = platform::registerScheduledTask(task);
    if (!registration.error.empty()) {
        // Wine 8 has no weekly trigger; Windows has.
        EXPECT_NE(registration.error.find("semanal: no lo admite"), std::string::npos)
            << registration.error;
        std::cout << "weekly trigger refused: " << registration.error << "\n";
        return;
    }
    std::string error;
    const std::optional<RegisteredTask> read =
        platform::readScheduledTask(schedule::kTaskFolder, schedule::kTaskName, error);
    ASSERT_TRUE(read) << error;
    if (!Unread(*read, "triggers")) {
        EXPECT_EQ(read->task.trigger, platform::TaskTriggerKind::Weekly);
        // Wednesday in the scheduler's mask (Sunday 1).
        EXPECT_EQ(read->task.daysOfWeek, 8);
    }
}

} // namespace
} // namespace quenvo
