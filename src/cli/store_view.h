// What the console program knows of the store before and after a run: the catalogue fetched
// and loaded as the window does it (the first category hidden), marked with what the
// registry says is installed, and the state file. Single-threaded.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/catalogue/catalogue_trust.h"
#include "core/report/run_report.h"
#include "core/state/store_state.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quenvo::cli {

// No catalogue can be used: none could be fetched (or it was refused) and no good one is
// kept, or the kept one cannot be read. The message says why, in Spanish.
class NoCatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The catalogue keys this build trusts (none: an unsigned build).
const CatalogueKeys& TrustedCatalogueKeys();
// The store's state file; empty when the system names no data folder.
std::string StoreStatePath();
// The catalogue file beside the program, as the window keeps it.
std::string StoreCatalogPath();

struct StoreView {
    // The catalogue file beside the program, as the window keeps it.
    std::string catalogPath;
    // The store's state file; empty when the system names no data folder.
    std::string statePath;
    CatalogTree tree;
    // The fetch failed and the last good catalogue was loaded instead.
    bool lastGoodCatalogue = false;
};

// Fetches the catalogue (QUENVO_CATALOG_URL or the built-in address; signed in a build with
// catalogue keys), falling back to the last good one with a line saying so, loads it and
// marks the installed applications. Raises NoCatalogueError.
void OpenStoreView(StoreView& view);

// The state file's contents; a damaged file is set aside with a line saying so.
StoreState ReadStoreState(const StoreView& view);

// After a run: loads the catalogue again, marks it against the registry as it is now,
// remembers in the state file the applications that `results` installed, and logs which
// of them the registry does not list.
void Reconcile(StoreView& view, const std::vector<report::ApplicationReport>& results);

} // namespace quenvo::cli
