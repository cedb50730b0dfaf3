/*
 * Fills a RunOrigin from this machine's name, the current UTC time as RFC 3339 text, the build's
 * version macro and the Wine prefix.
 */
#include "cli/run_origin_now.h"

#include "platform/machine_name.h"
#include "platform/wine_prefix.h"
#include "quenvo_version.h"

namespace quenvo::cli {

report::RunOrigin CurrentRunOrigin() {
    report::RunOrigin origin;
    origin.machine = platform::machineName();
    origin.time = report::Rfc3339Utc(std::chrono::system_clock::now());
    origin.storeVersion = QUENVO_VERSION;
    origin.prefix = platform::winePrefix();
    return origin;
}

} // namespace quenvo::cli
