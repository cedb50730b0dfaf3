// The Windows Task Scheduler task that starts the unattended update, as plain values: one
// task, "\Quenvo\Actualizaciones", started as SYSTEM with the highest rights, which runs
// "quenvo-cli.exe upgrade --all" with its reports in the store's reports folder, starts a
// missed run as soon as it can and is ended after 8 hours. The platform layer registers it.
#pragma once

#include "core/schedule/schedule.h"
#include "platform/scheduled_task.h"

#include <optional>
#include <string>
#include <string_view>

namespace quenvo::schedule {

inline constexpr const char* kTaskFolder = "\\Quenvo";
inline constexpr const char* kTaskName = "Actualizaciones";
// SYSTEM's well-known SID, the same in every language of Windows.
inline constexpr const char* kSystemAccount = "S-1-5-18";
// Expanded by the scheduler when it starts the program, so that the task names no
// machine's own path.
inline constexpr const char* kTaskReportFolder = "%ProgramData%\\Quenvo\\reports";

// The task for `schedule`: the program "quenvo-cli.exe" in `programFolder` (which ends with
// a separator), its trigger starting on `firstDay` ("YYYY-MM-DD", the day it is registered,
// so that no start before it counts as missed).
platform::ScheduledTask TaskDefinition(const Schedule& schedule, const std::string& programFolder,
                                       const std::string& firstDay);

// The schedule a task holds, when it is one that TaskDefinition could have made (one
// weekday, a start time, a delay in whole minutes); nothing for any other.
std::optional<Schedule> ScheduleOfTask(const platform::ScheduledTask& task);

// A whole number of minutes as an XML duration ("PT30M", "PT8H", "PT1H5M"); empty for 0.
std::string XmlDuration(int minutes);

// An XML duration of days, hours, minutes and seconds in whole minutes ("PT1800S" is 30);
// nothing for anything else, or for seconds that make no whole minute.
std::optional<int> DurationMinutes(std::string_view duration);

} // namespace quenvo::schedule
