// The console program's use of the store before and after a run: the catalogue fetched and
// loaded as the window does it (the first category hidden), marked with what the registry
// says is installed; after a run, what it installed remembered. Single-threaded.
#pragma once

#include "core/report/run_report.h"
#include "core/store/store.h"

#include <stdexcept>
#include <vector>

namespace quenvo::cli {

// No catalogue can be used: none could be fetched (or it was refused) and no good one is
// kept, or the kept one cannot be read. The message says why, in Spanish.
class NoCatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Fetches the store's catalogue, falling back to the last good one with a line saying so,
// loads it, reads the inventory and marks the installed applications. True when the last
// good catalogue was loaded instead of a fetched one. Raises NoCatalogueError.
bool OpenStore(Store& store);

// After a run: loads the catalogue again, marks it against the registry as it is now,
// remembers in the state file the applications that `results` installed, and logs which
// of them the registry does not list.
void Reconcile(Store& store, const std::vector<report::ApplicationReport>& results);

} // namespace quenvo::cli
