/*
 * Turns a Schedule into the plain ScheduledTask that runs the unattended upgrade, and reads such a
 * task back into a Schedule when it has a shape TaskDefinition makes. The weekday travels as a
 * one-bit day mask, and the start time sits inside the trigger's start boundary. The random delay
 * and the run limit are XML durations: XmlDuration and DurationMinutes convert between whole
 * minutes and that text. ScheduleOfTask gives nothing for any task whose parts do not convert
 * back.
 */
#include "core/schedule/task_definition.h"

#include <cstdint>

namespace quenvo::schedule {

namespace {

// The scheduler's day mask counts from Sunday (1) to Saturday (64).
int dayMask(Weekday day) {
    // Moves the weekday's value up by one place, wrapping at 7. A day of value 6 gives 1 << 0 = 1,
    // and a day of value 0 gives 1 << 1 = 2.
    return 1 << ((static_cast<int>(day) + 1) % 7);
}

// Inverts dayMask by trying all seven days. A mask with no bit set, or with several, matches none,
// so only a single-day task reads back.
std::optional<Weekday> dayOfMask(int mask) {
    for (int i = 0; i < 7; ++i) {
        const auto day = static_cast<Weekday>(i);
        if (mask == dayMask(day)) {
            return day;
        }
    }
    return std::nullopt;
}

} // namespace

platform::ScheduledTask TaskDefinition(const Schedule& schedule, const std::string& programFolder,
                                       const std::string& firstDay) {
    platform::ScheduledTask task;
    task.folder = kTaskFolder;
    task.name = kTaskName;
    task.description = "Instala sin preguntar las actualizaciones de las aplicaciones que "
                       "Quenvo ofrece (quenvo-cli schedule).";
    task.trigger = schedule.frequency == Frequency::Daily ? platform::TaskTriggerKind::Daily
                                                          : platform::TaskTriggerKind::Weekly;
    task.daysOfWeek = schedule.frequency == Frequency::Weekly ? dayMask(schedule.day) : 0;
    // Builds a start with no zone: firstDay, then "T", then the schedule's hours and minutes, then
    // zero seconds.
    task.startBoundary = firstDay + "T" + TimeOfDayText(schedule) + ":00";
    // A delay of 0 minutes gives the empty text, which ScheduleOfTask reads as no delay.
    task.randomDelay = XmlDuration(schedule.randomDelayMinutes);
    task.command = programFolder + "quenvo-cli.exe";
    task.arguments = std::string("upgrade --all --report-dir \"") + kTaskReportFolder + "\"";
    task.userId = kSystemAccount;
    task.highestRunLevel = true;
    task.startWhenAvailable = true;
    task.executionTimeLimit = XmlDuration(kRunLimitHours * 60);
    return task;
}

std::optional<Schedule> ScheduleOfTask(const platform::ScheduledTask& task) {
    Schedule schedule;
    const std::size_t t = task.startBoundary.find('T');
    if (t == std::string::npos) {
        return std::nullopt;
    }
    // "HH:MM:SS", possibly followed by a zone.
    const std::string clock = task.startBoundary.substr(t + 1, 5);
    // Only the five characters after the "T" are parsed, as "HH:MM", so the seconds and any zone
    // are dropped.
    const std::optional<std::pair<int, int>> time = ParseTimeOfDay(clock);
    if (!time) {
        return std::nullopt;
    }
    schedule.hour = time->first;
    schedule.minute = time->second;
    // Any trigger other than Weekly keeps the Schedule's own frequency and day.
    if (task.trigger == platform::TaskTriggerKind::Weekly) {
        const std::optional<Weekday> day = dayOfMask(task.daysOfWeek);
        if (!day) {
            return std::nullopt;
        }
        schedule.frequency = Frequency::Weekly;
        schedule.day = *day;
    }
    if (!task.randomDelay.empty()) {
        const std::optional<int> delay = DurationMinutes(task.randomDelay);
        if (!delay) {
            return std::nullopt;
        }
        schedule.randomDelayMinutes = *delay;
    }
    return schedule;
}

std::string XmlDuration(int minutes) {
    if (minutes <= 0) {
        return {};
    }
    std::string text = "PT";
    // Whole hours come before the remainder. 65 gives "PT1H5M", 60 gives "PT1H" with no minutes
    // part, and 30 gives "PT30M".
    if (minutes >= 60) {
        text += std::to_string(minutes / 60) + "H";
    }
    if (minutes % 60 != 0) {
        text += std::to_string(minutes % 60) + "M";
    }
    return text;
}

std::optional<int> DurationMinutes(std::string_view duration) {
    // Year and week units fall to the final else and fail. M counts only after "T", so months fail
    // too.
    if (!duration.starts_with('P') || duration.size() < 3) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    std::int64_t number = 0;
    bool haveNumber = false;
    bool inTime = false;
    for (const char c : duration.substr(1)) {
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            // Caps each number before it is multiplied, which keeps a day count times 86400 well
            // within 64 bits.
            if (number > 100000000) {
                return std::nullopt;
            }
            haveNumber = true;
            continue;
        }
        // Only one "T" is allowed, and not straight after digits: "P1T" reaches the unit checks
        // and fails.
        if (c == 'T' && !inTime && !haveNumber) {
            inTime = true;
            continue;
        }
        if (!haveNumber) {
            return std::nullopt;
        }
        if (c == 'D' && !inTime) {
            seconds += number * 86400;
        } else if (c == 'H' && inTime) {
            seconds += number * 3600;
        } else if (c == 'M' && inTime) {
            seconds += number * 60;
        } else if (c == 'S' && inTime) {
            seconds += number;
        } else {
            return std::nullopt;
        }
        number = 0;
        haveNumber = false;
    }
    // Trailing digits with no unit fail, and so do seconds that leave a remainder. "PT1800S" gives
    // 1800 s, that is 30 minutes; "PT90S" fails; "P1D" gives 1440.
    if (haveNumber || seconds % 60 != 0) {
        return std::nullopt;
    }
    return static_cast<int>(seconds / 60);
}

} // namespace quenvo::schedule
