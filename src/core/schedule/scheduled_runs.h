// The schedule of the unattended update as the machine keeps it: a Task Scheduler task on
// Windows, a systemd timer and service on other systems. Setting, reading back and removing
// it; every answer carries the lines that tell a person what happened, in Spanish.
#pragma once

#include "core/schedule/schedule.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::schedule {

struct ScheduleChange {
    bool done = false;
    std::vector<std::string> lines;
};

struct InstalledSchedule {
    // Nothing when what is installed is not a schedule that Quenvo writes.
    std::optional<Schedule> schedule;
    // The task's path or the timer's file.
    std::string where;
    std::optional<std::time_t> nextRun;
    // What the scheduler did not give back (Windows), for the record.
    std::string unread;
};

// Installs `schedule` in place of any earlier one; `now` dates the task's first start.
ScheduleChange SetSchedule(const Schedule& schedule, std::time_t now);

// The schedule installed; nothing when there is none. `error` tells why it could not be
// read (then nothing too).
std::optional<InstalledSchedule> ReadSchedule(std::time_t now, std::string& error);

// Removes the schedule; done also when there was none.
ScheduleChange RemoveSchedule();

} // namespace quenvo::schedule
