/*
 * Answers every Task Scheduler call on POSIX systems with one Spanish refusal: nothing is ever
 * registered, read or removed, and each call reports that no scheduler exists.
 */
#include "platform/scheduled_task.h"

namespace quenvo::platform {

namespace {

constexpr const char* kNoTaskScheduler =
    "este sistema no tiene el Programador de tareas de Windows";

} // namespace

bool hasTaskScheduler() {
    return false;
}

// The message fills the error member and the list of members not kept stays empty.
TaskRegistration registerScheduledTask(const ScheduledTask& /*task*/) {
    return {kNoTaskScheduler, {}};
}

std::optional<RegisteredTask> readScheduledTask(const std::string& /*folder*/,
                                                const std::string& /*name*/, std::string& error) {
    error = kNoTaskScheduler;
    return std::nullopt;
}

bool removeScheduledTask(const std::string& /*folder*/, const std::string& /*name*/,
                         std::string& error) {
    error = kNoTaskScheduler;
    return false;
}

} // namespace quenvo::platform
