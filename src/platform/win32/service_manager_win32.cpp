/*
 * On Windows the systemd check answers false without probing anything.
 */
#include "platform/service_manager.h"

namespace quenvo::platform {

bool systemdIsRunning() {
    return false;
}

} // namespace quenvo::platform
