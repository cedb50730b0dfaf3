// What a run installed, as both programs know it: the window from its job list, the console
// from its report. The reconciliation after a run reads these plain records, never the jobs.
#pragma once

#include "core/common/placed_files.h"

#include <string>
#include <vector>

namespace quenvo {

class JobList;
class CatalogTree;
struct TCatalogEntry;

// An application whose installation ended in success.
struct RunInstallation {
    std::string name;
    // The catalogue's file name and installation kind.
    std::string file;
    std::string kind;
    // For a portable program: what the store wrote.
    PlacedFiles placed;
};

// The jobs that ended in success, in list order.
std::vector<RunInstallation> SucceededInstallations(const JobList& jobs);

// The catalogue's application that `installed` was made from (same name and file name), or
// nullptr when the catalogue no longer lists it.
const TCatalogEntry* FindInstalledApplication(const CatalogTree& tree,
                                              const RunInstallation& installed);

} // namespace quenvo
