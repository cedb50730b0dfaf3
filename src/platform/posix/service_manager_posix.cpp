#include "platform/service_manager.h"

#include <sys/stat.h>

namespace quenvo::platform {

bool systemdIsRunning() {
    // The folder systemd makes at boot, and no other service manager makes.
    struct stat info {};
    return lstat("/run/systemd/system", &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace quenvo::platform
