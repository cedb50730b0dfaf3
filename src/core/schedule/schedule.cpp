/*
 * Parses and formats the pieces of a schedule: times of day and weekday names are read from text,
 * and schedules are written back as "HH:MM", short day names, a Spanish sentence and a one-line
 * JSON object. Both name tables follow the Weekday enum's Monday-first order, so an enum value
 * indexes either table directly and an index casts back to the enum. ScheduleText and ScheduleJson
 * are built on TimeOfDayText and WeekdayShortName, so all three show the time the same way.
 */
#include "core/schedule/schedule.h"

#include "core/common/json_text.h"

#include <array>
#include <cstdio>

namespace quenvo::schedule {

namespace {

// Index i is Weekday value i; ParseWeekday depends on this when it casts a matching index back to
// the enum.
constexpr std::array<std::string_view, 7> kShortNames = {"mon", "tue", "wed", "thu",
                                                         "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kSpanishNames = {
    "lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

// Only ASCII letters are lowered, so "MON" matches "mon", while bytes of other scripts pass
// through unchanged and never match a name.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One or two digits as a number; nothing for anything else.
std::optional<int> smallNumber(std::string_view digits) {
    // An empty string or three or more characters is refused, so "" and "003" give nothing and the
    // largest result is 99.
    if (digits.empty() || digits.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The hour may have one or two digits, but the minute must have exactly two: "3:05" gives {3, 5},
// while "3:5" gives nothing. "03:00:00" also gives nothing, because everything after the first
// colon is the five-character "00:00".
std::optional<std::pair<int, int>> ParseTimeOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> hour = smallNumber(text.substr(0, colon));
    const std::string_view minuteText = text.substr(colon + 1);
    const std::optional<int> minute =
        minuteText.size() == 2 ? smallNumber(minuteText) : std::nullopt;
    // Ranges are checked after parsing, so "24:00" and "12:60" are refused even though their
    // digits parse.
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    return std::pair{*hour, *minute};
}

std::optional<Weekday> ParseWeekday(std::string_view text) {
    std::string lower;
    for (const char c : text) {
        lower.push_back(lowerAscii(c));
    }
    for (std::size_t i = 0; i < kShortNames.size(); ++i) {
        if (lower == kShortNames[i]) {
            return static_cast<Weekday>(i);
        }
    }
    return std::nullopt;
}

std::string WeekdayShortName(Weekday day) {
    // at() throws std::out_of_range for a value outside the seven days instead of reading past the
    // table.
    return std::string(kShortNames.at(static_cast<std::size_t>(day)));
}

std::string TimeOfDayText(const Schedule& schedule) {
    // Eight bytes hold the five characters of "HH:MM" and the terminator; hour 3 and minute 5
    // print as "03:05".
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%02d:%02d", schedule.hour % 100,
                  schedule.minute % 100);
    return text.data();
}

std::string ScheduleText(const Schedule& schedule) {
    std::string text =
        schedule.frequency == Frequency::Daily
            ? std::string("todos los días")
            : "cada " + std::string(kSpanishNames.at(static_cast<std::size_t>(schedule.day)));
    text += " a las " + TimeOfDayText(schedule);
    // A delay of 1 reads "minuto" and 30 reads "minutos"; a delay of zero adds nothing to the
    // text.
    if (schedule.randomDelayMinutes > 0) {
        text += ", con un retraso al azar de hasta " + std::to_string(schedule.randomDelayMinutes) +
                (schedule.randomDelayMinutes == 1 ? " minuto" : " minutos");
    }
    return text;
}

std::string ScheduleJson(const Schedule& schedule) {
    std::string out = "{\"frequency\": ";
    out += schedule.frequency == Frequency::Daily ? "\"daily\"" : "\"weekly\"";
    // The "day" key is written only for weekly schedules, so a daily schedule's JSON has no day.
    if (schedule.frequency == Frequency::Weekly) {
        out += ", \"day\": " + JsonString(WeekdayShortName(schedule.day));
    }
    out += ", \"time\": " + JsonString(TimeOfDayText(schedule));
    out += ", \"randomDelayMinutes\": " + std::to_string(schedule.randomDelayMinutes) + "}";
    return out;
}

} // namespace quenvo::schedule
