// After a run: whether the applications that its setup programs and packages reported as
// installed are among the installed programs that the reconciliation has just marked.
// GUI thread only, like the catalogue and the job list it reads.
#pragma once

#include "core/inventory/run_installations.h"

#include <string>
#include <vector>

namespace quenvo {

class CatalogTree;

struct RunInstallCheck {
    std::vector<std::string> found;
    std::vector<std::string> notFound;
};

// Over the run's installations whose kind starts a program ("1" to "4"): those whose
// application the catalogue marks installed, and those it does not. Portable programs are
// left out: they write nothing to the registry.
RunInstallCheck CheckRunInstallations(const CatalogTree& tree,
                                      const std::vector<RunInstallation>& installed);

// Writes the check to the run log: one line for the reconciliation, and one for each
// application that is not found, whose status stays as it is.
void LogRunInstallCheck(const RunInstallCheck& check);

} // namespace quenvo
