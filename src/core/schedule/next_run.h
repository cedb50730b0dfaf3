// When a schedule next starts a run, in the machine's local time, as the system's scheduler
// counts it: the first start strictly after `now`. The random delay is not in it: the run
// starts between that time and the delay later.
#pragma once

#include "core/schedule/schedule.h"

#include <ctime>
#include <optional>

namespace quenvo::schedule {

// Nothing when the local time cannot be converted.
std::optional<std::time_t> NextRun(const Schedule& schedule, std::time_t now);

} // namespace quenvo::schedule
