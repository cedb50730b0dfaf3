// "schedule set|show|remove" and "status": the unattended update's schedule on this machine,
// and what its last run did.
#pragma once

#include "core/schedule/schedule.h"
#include "core/store/store.h"

#include <string>

namespace quenvo::cli {

int ScheduleSetCommand(const schedule::Schedule& schedule);
// With `json`, {"format": "quenvo-schedule", "version": 1, "schedule": ... or null,
// "where", "nextRun"} on standard output.
int ScheduleShowCommand(bool json);
int ScheduleRemoveCommand();

// The last run from the reports in `reportFolder` (empty: the store's own reports folder),
// the next from the schedule, and whether the machine waits for a restart (its markers and
// the store's own record).
int StatusCommand(Store& store, bool json, const std::string& reportFolder);

} // namespace quenvo::cli
