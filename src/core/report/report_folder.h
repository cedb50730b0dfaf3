// A folder of run reports ("--report-dir"): each run's report named after its start time,
// "quenvo-report-YYYYMMDD-HHMMSS.json" in local time, "-2", "-3" … added when runs share a
// second, so that names sort by time and never collide, also between processes. The last
// kKeptReports are kept; only files named so are ever removed, so the folder may hold others.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo::report {

inline constexpr std::size_t kKeptReports = 30;

// True for a name that ReserveReportFile gives.
bool IsReportFileName(std::string_view fileName);

// Creates the run's report file, empty, in `folder` (which must exist; it may end with a
// separator) under the first free name for `start`: its path, or nothing when none can be
// made. The report later takes the empty file's place.
std::optional<std::string> ReserveReportFile(const std::string& folder, std::time_t start);

// Removes the oldest reports (regular files named so; links and folders are never touched)
// until `keep` remain, `own` (a path in the folder) always among them.
void RemoveOldReports(const std::string& folder, const std::string& own,
                      std::size_t keep = kKeptReports);

// The reports' paths in the folder, newest first.
std::vector<std::string> ReportsNewestFirst(const std::string& folder);

} // namespace quenvo::report
