// When the store's unattended update runs: every day or one day a week at a local time,
// started up to a random delay later so that the machines of a network do not all ask the
// catalogue at once. Read from the console's arguments and from what a scheduler holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvo::schedule {

enum class Frequency { Daily, Weekly };

// Monday first, as the console's arguments list the days.
enum class Weekday { Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

// The longest random delay: a day, so that a daily run never meets the next one.
inline constexpr int kMaxRandomDelayMinutes = 24 * 60;

// How long a run may last before the scheduler ends it, on every system.
inline constexpr int kRunLimitHours = 8;

struct Schedule {
    Frequency frequency = Frequency::Daily;
    // Weekly runs only.
    Weekday day = Weekday::Monday;
    int hour = 0;
    int minute = 0;
    int randomDelayMinutes = 0;

    bool operator==(const Schedule&) const = default;
};

// "HH:MM" with a 24-hour clock ("3:05" too); the hour and minute, or nothing.
std::optional<std::pair<int, int>> ParseTimeOfDay(std::string_view text);

// "mon" … "sun", in any letter case; nothing for anything else.
std::optional<Weekday> ParseWeekday(std::string_view text);

// "mon" … "sun".
std::string WeekdayShortName(Weekday day);

// "HH:MM".
std::string TimeOfDayText(const Schedule& schedule);

// For a person: "todos los días a las 03:00" or "cada lunes a las 03:00", and
// ", con un retraso al azar de hasta 30 minutos" where there is one.
std::string ScheduleText(const Schedule& schedule);

// {"frequency": "daily"|"weekly", "day": "mon" (weekly only), "time": "03:00",
// "randomDelayMinutes": 30} on one line.
std::string ScheduleJson(const Schedule& schedule);

} // namespace quenvo::schedule
