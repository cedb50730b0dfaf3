// The systemd service and timer that start the unattended update on Linux: the service runs
// "quenvo-cli upgrade --all --report-dir DIR" for one Wine prefix, the timer starts it at the
// schedule's time, a random delay later, and at the next boot when a start was missed. Every
// path written into a unit is outside text: it is refused when it holds a line break or
// another control character, and otherwise quoted so that systemd reads it back as it was.
#pragma once

#include "core/schedule/schedule.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quenvo::schedule {

inline constexpr const char* kServiceUnit = "quenvo-upgrade.service";
inline constexpr const char* kTimerUnit = "quenvo-upgrade.timer";

// What the service runs: absolute paths.
struct UnitPaths {
    std::string program;
    std::string prefix;
    std::string reportFolder;
};

struct UnitTexts {
    std::string service;
    std::string timer;
};

// The two units, or why a path cannot be written into one (Spanish).
std::variant<UnitTexts, std::string> SystemdUnits(const Schedule& schedule, const UnitPaths& paths);

// The timer's calendar: "*-*-* 03:00:00" or "Mon *-*-* 03:00:00".
std::string OnCalendarValue(const Schedule& schedule);

// `text` as a quoted argument of a command line (ExecStart=): backslash, quote, '%' and '$'
// escaped. Nothing when it holds a control character or is not UTF-8.
std::optional<std::string> QuotedArgument(std::string_view text);

// `text` as the quoted program of a command line: '%' escaped; '$' stays, since systemd
// expands no variable in a program's name. Nothing under the same conditions, and for a
// quote or a backslash, which systemd refuses in a program's name.
std::optional<std::string> QuotedProgram(std::string_view text);

// "NAME=value" as a quoted Environment= assignment: backslash, quote and '%' escaped (values
// there are not expanded). Nothing under the same conditions.
std::optional<std::string> QuotedEnvironment(std::string_view name, std::string_view value);

// The schedule a timer written by SystemdUnits holds; nothing for any other timer.
std::optional<Schedule> ScheduleOfTimer(std::string_view timer);

} // namespace quenvo::schedule
