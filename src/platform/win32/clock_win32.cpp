/*
 * Converts time_t to local time; false when localtime_s fails.
 */
#include "platform/clock.h"

namespace quenvo::platform {

bool localTime(std::time_t when, std::tm& local) {
    return localtime_s(&local, &when) == 0;
}

} // namespace quenvo::platform
