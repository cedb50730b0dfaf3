// "--report-dir DIR" of install and upgrade: the run's report gets a name of its own in the
// folder, after the run's start time, and the folder keeps the last reports only.
#pragma once

#include <string>

namespace quenvo::cli {

// Makes or checks the folder and reserves the run's report in it: the report's path, or
// empty when the folder cannot be used (the run goes on without a report, and says why).
std::string ReserveReportIn(const std::string& folder);

// After the run: removes the folder's oldest reports beyond those kept.
void KeepLastReports(const std::string& reportFile);

} // namespace quenvo::cli
