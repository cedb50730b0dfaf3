// The fleet as data for other tools: "quenvo-fleet", version 1, with English keys.
#pragma once

#include "core/report/fleet.h"

#include <string>

namespace quenvo::report {

// {"format": "quenvo-fleet", "version": 1, "time", "summary": {"machines", "applications",
// "current", "behind", "failed", "restartNeeded", "deferred"}, "applications": [{"name",
// "file", "latestVersion", "machines": {"current": n, ...}}], "machines": [{"machine",
// "prefix", "storeVersion", "listTime", "lastRun": null | {"time", "command", "outcome",
// "exitCode", "restartNeeded"}, "applications": [{"file", "state", "installedVersion",
// "message", "exitCode", "runningPrograms"}]}], "unread": [{"file", "reason"}]}.
// A machine's applications are the fleet's, in the same order; "prefix" is null where there
// is none.
std::string FleetJson(const Fleet& fleet, const std::string& time);

} // namespace quenvo::report
