// The local calendar time, which each system converts with its own thread-safe call.
#pragma once

#include <ctime>

namespace quenvo::platform {

// Fills `local` with the local date and time of `when`; false when it cannot be converted.
bool localTime(std::time_t when, std::tm& local);

} // namespace quenvo::platform
