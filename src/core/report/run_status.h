// What "quenvo-cli status" tells: the last unattended run (from the newest readable report
// in the reports folder), the next one (from the installed schedule) and whether the machine
// waits for a restart. As JSON for tools ("quenvo-status", version 1) and as lines for a
// person, in Spanish.
#pragma once

#include "core/schedule/schedule.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::report {

inline constexpr const char* kRunStatusFormat = "quenvo-status";
inline constexpr int kRunStatusFormatVersion = 1;

struct StatusApplication {
    std::string name;
    std::string file;
    // Why it failed or waits; the programs that kept a deferred one from installing.
    std::string message;
    std::vector<std::string> runningPrograms;
};

struct LastRun {
    // The report's path.
    std::string report;
    // RFC 3339 in UTC, as the report gives it.
    std::string time;
    std::string command;
    // The report's overall outcome ("done", "done-restart-needed", "failed").
    std::string outcome;
    std::optional<std::int64_t> exitCode;
    std::vector<StatusApplication> installed;
    std::vector<StatusApplication> deferred;
    std::vector<StatusApplication> failed;
};

struct RunStatus {
    std::optional<LastRun> lastRun;
    std::optional<schedule::Schedule> schedule;
    // Where the schedule is kept (the timer's file, the task's path).
    std::string scheduleWhere;
    std::optional<std::time_t> nextRun;
    // Whether a restart is pending; nothing until the store can tell, and then the JSON
    // leaves the member out.
    std::optional<bool> restartPending;
};

// The newest report in `folder` that can be read (a run still going has an empty one);
// nothing when there is none.
std::optional<LastRun> ReadLastRun(const std::string& folder);

// {"format": "quenvo-status", "version": 1, "lastRun": {...} or null, "schedule": {...} or
// null, "nextRun": RFC 3339 UTC or null, "restartPending": true/false (only when known)}.
std::string RunStatusJson(const RunStatus& status);

// The same for a person, one line each, times in local time.
std::vector<std::string> RunStatusLines(const RunStatus& status);

// "YYYY-MM-DD HH:MM" in local time.
std::string LocalTimeText(std::time_t when);

} // namespace quenvo::report
