/*
 * Converts a time to local calendar time with the thread-safe localtime_r.
 */
#include "platform/clock.h"

namespace quenvo::platform {

bool localTime(std::time_t when, std::tm& local) {
    return localtime_r(&when, &local) != nullptr;
}

} // namespace quenvo::platform
