// After a run: whether the applications that its setup programs and packages reported as
// installed are among the installed programs that the reconciliation has just marked.
// GUI thread only, like the catalogue and the job list it reads.
#pragma once

#include <string>
#include <vector>

namespace quenvo {

class CatalogTree;
class JobList;
struct TCatalogEntry;
struct TInstallJob;

// The catalogue's application that `job` was made from (same name and file name), or
// nullptr when the catalogue no longer lists it.
const TCatalogEntry* FindJobApplication(const CatalogTree& tree, const TInstallJob& job);

struct RunInstallCheck {
    std::vector<std::string> found;
    std::vector<std::string> notFound;
};

// Over the jobs that succeeded and whose kind starts a program ("1" to "4"): those
// whose application the catalogue marks installed, and those it does not. Portable
// programs are left out: they write nothing to the registry.
RunInstallCheck CheckRunInstallations(const CatalogTree& tree, const JobList& jobs);

// Writes the check to the run log: one line for the reconciliation, and one for each
// application that is not found, whose status stays as it is.
void LogRunInstallCheck(const RunInstallCheck& check);

} // namespace quenvo
