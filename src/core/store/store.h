// One store: where its catalogue comes from and is kept, the trust this build gives that
// catalogue, the state file and what it last held, the catalogue tree, the inventory of
// installed programs, the update offers and the counters of a run. Each program builds one
// in main and hands it to its parts; two stores over two places share nothing.
// Threads: every call on the thread that owns the store (the GUI thread, or the console
// program's one), except trust().installOperations, which an installation thread may use.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/catalogue/catalogue_loader.h"
#include "core/catalogue/catalogue_trust.h"
#include "core/catalogue/store_trust.h"
#include "core/inventory/installed_program.h"
#include "core/inventory/uninstall_scan.h"
#include "core/inventory/update_offers.h"
#include "core/jobs/download_run.h"
#include "core/policy/policy.h"
#include "core/restart/pending_restart.h"
#include "core/state/store_state.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {

namespace platform {
class RegistryReader;
}

class JobList;

// Where a store lives and whom it trusts.
struct StorePlace {
    // The catalogue's address.
    std::string catalogUrl;
    // The folder that keeps the fetched catalogue, ending in the path separator.
    std::string catalogFolder;
    // Finds the state file when the store first needs it (finding the machine's one makes its
    // folder, which waits until the managed machine has been accepted); it answers empty when
    // the system names no data folder.
    std::function<std::string()> statePath;
    // The keys whose signature on the catalogue's index is accepted; none: an unsigned build.
    CatalogueKeys keys;
};

// This build's store on this machine: the catalogue address of the policy or the settings,
// the catalogue kept beside the program, "state.json" in the store's data folder and the
// compiled-in keys.
StorePlace MachineStorePlace(const Policy& policy = {});
// A store over fixed files: the catalogue kept in `catalogFolder`, the state in `statePath`.
StorePlace FolderStorePlace(std::string catalogUrl, std::string catalogFolder,
                            std::string statePath, CatalogueKeys keys = {});

// The file name of the catalogue, at its address and where it is kept.
std::string StoreCatalogFileName();

// The counters of a download run and of its installation.
struct RunCounters {
    std::int32_t TotalDownloads = 0;
    std::int32_t CompletedDownloads = 0;
    std::int32_t InstallTotal = 0;
    std::int32_t InstallCount = 0;

    void reset() { *this = {}; }
    // The counters a download run changes.
    DownloadCounters download() { return {TotalDownloads, CompletedDownloads, InstallTotal}; }
};

// The folders a run puts its files in.
struct RunFolders {
    std::string downloadFolder;
    std::string portableProgramsFolder;
    // Why they may not be used (a folder that others may change), in Spanish; empty when
    // they may. Nothing is installed while it is set.
    std::string unsafeError;
};

class Store {
  public:
    // `tell` hears what the user must know about the state file (its damage, a save that
    // failed, a catalogue serial not kept). `policy` is the administrator's, read in main.
    Store(StorePlace place, StateNotice tell, Policy policy = {});
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::string& catalogUrl() { return place_.catalogUrl; }
    const std::string& catalogUrl() const { return place_.catalogUrl; }
    // The kept catalogue file.
    std::string catalogPath() const;
    // The state file; empty when the system names no data folder.
    const std::string& statePath();
    StoreTrust& trust();
    bool catalogueSigned() const { return !place_.keys.empty(); }
    const Policy& policy() const { return policy_; }

    CatalogTree& catalogue() { return tree_; }
    const CatalogTree& catalogue() const { return tree_; }
    CatalogueWalkState& catalogueWalk() { return walk_; }
    const std::vector<TInstalledProgram>& inventory() const { return inventory_; }
    const UpdateOffers& offers() const { return offers_; }
    // The offers point at the catalogue's nodes: they go when the nodes do.
    void dropOffers() { offers_.clear(); }
    // The state file as the store last read or wrote it.
    const StoreState& state() const { return state_; }
    RunCounters& counters() { return counters_; }
    RunFolders& folders() { return folders_; }
    const RunFolders& folders() const { return folders_; }

    // Fetches the catalogue into its kept file (signed in a build with keys). Raises what
    // the fetch raises: FetchError when it failed or was refused.
    void fetch();
    // Loads the kept catalogue into the tree and hides the store's own category (the first
    // one). Raises the load's errors; a refused kept catalogue raises FetchError and loads
    // nothing.
    void load();
    // Reads the registry's uninstall entries into the inventory, sorted with `order`. An
    // error of the scan is raised with the rows read before it kept.
    void scanInventory(platform::RegistryReader& registry, const NameOrder& order);
    // Marks the catalogue's applications found in the inventory and fills their download
    // sizes. Raises the invalid-integer error of a bad size.
    void markInstalled(char decimalSeparator);
    // Reads the state file afresh; a damaged one is set aside and told.
    const StoreState& readState();
    // Reads the state, remembers the installations of `finished` that ended in success (with
    // the versions of the catalogue and of the registry as last marked), writes the state
    // when that changed it, then assesses the update offers of the catalogue.
    void reviewUpdates(const std::vector<RunInstallation>& installed);
    // The choices that make a difference for `entry`, by the state file as it is now.
    UpdateChoices choicesFor(const TCatalogEntry& entry);
    // Keeps the user's choice for `entry` in the state file, then assesses the offers again.
    // Where the policy does not allow skipping or holding, no choice is offered or kept.
    void changeUpdateChoice(const TCatalogEntry& entry, UpdateChoice choice);
    // Forgets the last installation of the application named `applicationName` (an uninstall
    // removed it), keeping the user's choices; then assesses the offers again.
    void forgetInstallation(const std::string& applicationName);
    // The state as the update offers read it: without the users' skip and hold choices
    // where the policy does not allow them.
    StoreState offerState(const StoreState& state) const;
    // Keeps in the state file that the installation of `file` asked, at `when`, for a
    // restart to finish.
    void recordRestartRequest(const std::string& file, std::chrono::system_clock::time_point when);
    // The markers of a restart the machine waits for, by `registry`, the state file as it is
    // now and the machine's last start.
    PendingRestart pendingRestart(platform::RegistryReader& registry,
                                  std::optional<std::chrono::system_clock::time_point> bootTime);

  private:
    // Reads the state file, lets `change` change it (true when it did) and writes it back,
    // all under the lock beside it ("state.lock") that every Quenvo process takes for a
    // change: two programs never lose each other's changes. What must be told is told once
    // the lock is given up, since telling may run an event loop.
    void updateState(const std::function<bool(StoreState&)>& change);
    // The offers of the tree by the state last read, the policy applied.
    void assessOffers();

    StorePlace place_;
    StateNotice tell_;
    Policy policy_;
    std::optional<std::string> statePath_;
    std::optional<StoreTrust> trust_;
    CatalogTree tree_;
    CatalogueWalkState walk_;
    std::vector<TInstalledProgram> inventory_;
    UpdateOffers offers_;
    StoreState state_;
    RunCounters counters_;
    RunFolders folders_;
};

} // namespace quenvo
