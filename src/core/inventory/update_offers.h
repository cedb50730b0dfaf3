// Which installed applications the catalogue lists in a newer version, and what stops the
// store from offering some of them: the user's choices ("Omitir esta version", "No buscar
// actualizaciones") and installations whose program still declares an older version than
// the one installed, which would otherwise be offered again after every run. GUI thread.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/inventory/run_installations.h"
#include "core/jobs/install_job.h"
#include "core/state/store_state.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quenvo {

enum class UpdateStatus {
    // The catalogue's version is newer than the installed one: offered.
    Available,
    // Newer, but the user chose to skip exactly this version.
    Skipped,
    // The user asked never to look for updates of the application, newer or not.
    Held,
    // Newer, but the store installed this very version and the program declared an older
    // one afterwards: offering it again would install it again, run after run.
    Unconfirmed,
    // Newer, but the administrator's policy keeps the application from being updated.
    Excluded,
};

struct UpdateOffer {
    UpdateStatus status = UpdateStatus::Available;
    // What the application's tooltip says.
    std::string note;
};

// What an application's update state is, from its entry (CurrentVersion as the
// reconciliation wrote it, LatestVersion) and what the store remembers about it; nothing
// when there is nothing to offer or explain.
std::optional<UpdateOffer> AssessUpdate(const TCatalogEntry& entry, const StoreState& state);

// Whether an `install` finds the application there at the catalogue's version, and so installs
// nothing. A setup program or package (kinds "1" to "4"): the registry lists it (as the
// window marks it) at the catalogue's version or a newer one, or the store installed this
// very version and the program declared an older one afterwards. A portable program (p1,
// p3), which the registry never lists: the store installed this version of it, and
// `placedProgramPresent` says that the program file it placed is still there. The user's
// skip and hold choices do not count: they concern offered updates only.
bool IsCurrentAtCatalogueVersion(const TCatalogEntry& entry, const StoreState& state,
                                 bool placedProgramPresent);

// The assessment of every application of the tree that has one. Valid until the tree is
// rebuilt.
using UpdateOffers = std::unordered_map<const CatalogNode*, UpdateOffer>;
UpdateOffers AssessUpdates(const CatalogTree& tree, const StoreState& state);

bool IsUpdateAvailable(const UpdateOffers& offers, const CatalogNode& node);

// The shown applications with an update available, in tree order: what "Seleccionar
// actualizaciones" ticks and counts.
std::vector<CatalogNode*> ShownUpdates(const CatalogTree& tree, const UpdateOffers& offers);

// How many of those there are, counted from the offers alone: cheap enough to follow every
// expansion of a category.
int CountShownUpdates(const UpdateOffers& offers);

// Unticks every node, then ticks exactly the shown applications with an update available,
// their categories following them.
void SelectUpdates(CatalogTree& tree, const UpdateOffers& offers);

// Remembers the run's installations: for each, the application of the tree with its name
// and file (the catalogue it was chosen from, loaded again), the version that catalogue
// lists and the version that the reconciliation has just read from the registry. Returns
// how many were remembered.
int RememberInstallations(StoreState& state, const CatalogTree& tree,
                          const std::vector<RunInstallation>& installed);

enum class UpdateChoice {
    // "Omitir esta version"
    SkipVersion,
    // "No buscar actualizaciones"
    Hold,
    // "Volver a buscar actualizaciones": undoes either.
    Resume,
};

// Which choices make a difference for an application now.
struct UpdateChoices {
    bool skipVersion = false;
    bool hold = false;
    bool resume = false;
};
UpdateChoices AvailableChoices(const TCatalogEntry& entry, const StoreState& state);

void ApplyUpdateChoice(StoreState& state, const TCatalogEntry& entry, UpdateChoice choice);

} // namespace quenvo
