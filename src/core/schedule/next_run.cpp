#include "core/schedule/next_run.h"

#include "platform/clock.h"

namespace quenvo::schedule {

namespace {

// tm_wday counts from Sunday; the schedule's days from Monday.
int tmWeekday(Weekday day) {
    return (static_cast<int>(day) + 1) % 7;
}

} // namespace

std::optional<std::time_t> NextRun(const Schedule& schedule, std::time_t now) {
    std::tm today{};
    if (!platform::localTime(now, today)) {
        return std::nullopt;
    }
    // Eight days reach the same weekday a week on when today's start has passed.
    for (int offset = 0; offset <= 8; ++offset) {
        std::tm start{};
        start.tm_year = today.tm_year;
        start.tm_mon = today.tm_mon;
        start.tm_mday = today.tm_mday + offset;
        start.tm_hour = schedule.hour;
        start.tm_min = schedule.minute;
        // The clock change decides: mktime reads the daylight-saving flag from the date.
        start.tm_isdst = -1;
        const std::time_t when = std::mktime(&start);
        if (when == static_cast<std::time_t>(-1) || when <= now) {
            continue;
        }
        if (schedule.frequency == Frequency::Daily || start.tm_wday == tmWeekday(schedule.day)) {
            return when;
        }
    }
    return std::nullopt;
}

} // namespace quenvo::schedule
