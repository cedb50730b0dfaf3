/*
 * Makes a new run log, kept in the platform's run-log folder, the current one.
 */
#include "common/run_log_host.h"

#include "core/log/run_log.h"
#include "platform/folders.h"

#include <memory>

namespace quenvo {

void OpenRunLog() {
    SetCurrentRunLog(std::make_shared<RunLog>(platform::runLogFolder()));
}

} // namespace quenvo
