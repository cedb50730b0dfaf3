// "fleet-report": the reports and lists that machines left on a controller, read together
// into one page (and, when asked, the same aggregate as data).
#pragma once

#include <string>
#include <vector>

namespace quenvo::cli {

struct FleetReportRequest {
    // Where the page goes; empty for none.
    std::string htmlFile;
    // Where the "quenvo-fleet" JSON goes; empty for none.
    std::string jsonFile;
    // Files, and folders whose ".json" files (at any depth) are read.
    std::vector<std::string> inputs;
};

// 0 when what was asked is written, also when some inputs could not be read (the page names
// them); 1 when an output cannot be written.
int FleetReportCommand(const FleetReportRequest& request);

} // namespace quenvo::cli
