/*
 * Store joins the catalogue, the installed inventory and the remembered state behind one object;
 * StorePlace says where each of them lives. The state path and the StoreTrust are worked out on
 * first use and then kept. Loading runs fetch, load, scanInventory and markInstalled, and
 * markInstalled needs both the tree and the inventory in place. Offers are then assessed from the
 * tree and state_. Each change of the state goes through updateState, which rereads the file under
 * a lock, applies and saves the change, and tells the user any problem afterwards.
 */
#include "core/store/store.h"

#include "catalogue_keys.h"
#include "core/catalogue/signed_index.h"
#include "core/inventory/installed_marks.h"
#include "core/policy/policy_choices.h"
#include "core/settings.h"
#include "platform/file_lock.h"
#include "platform/folders.h"

#include <utility>

namespace quenvo {

StorePlace MachineStorePlace(const Policy& policy) {
    // The state path is a function, so the data folder is looked up only when the state is first
    // needed. An empty folder gives an empty path, under which nothing is saved.
    return {ChosenCatalogUrl(policy), platform::programFolder(),
            [] {
                const std::string dataFolder = platform::storeDataFolder();
                return dataFolder.empty() ? std::string() : dataFolder + "state.json";
            },
            CatalogueKeys(settings::kCatalogueKeys.begin(), settings::kCatalogueKeys.end())};
}

StorePlace FolderStorePlace(std::string catalogUrl, std::string catalogFolder,
                            std::string statePath, CatalogueKeys keys) {
    return {std::move(catalogUrl), std::move(catalogFolder),
            [path = std::move(statePath)] { return path; }, std::move(keys)};
}

std::string StoreCatalogFileName() {
    return kCatalogueFileName;
}

Store::Store(StorePlace place, StateNotice tell, Policy policy)
    : place_(std::move(place)), tell_(std::move(tell)), policy_(std::move(policy)) {}

// Cached after the first call, so the place's function runs at most once. A place with no function
// gives the empty path.
const std::string& Store::statePath() {
    if (!statePath_) {
        statePath_ = place_.statePath ? place_.statePath() : std::string();
    }
    return *statePath_;
}

// Built on first use from the keys, the state path and the notice function.
StoreTrust& Store::trust() {
    if (!trust_) {
        trust_.emplace(place_.keys, statePath(), tell_);
    }
    return *trust_;
}

std::string Store::catalogPath() const {
    return place_.catalogFolder + StoreCatalogFileName();
}

void Store::fetch() {
    trust().fetchCatalogue(place_.catalogUrl, catalogPath());
}

void Store::load() {
    LoadCatalogue(tree_, walk_, trust().catalogueToLoad(catalogPath()));
    HideFirstCategory(tree_);
}

void Store::scanInventory(platform::RegistryReader& registry, const NameOrder& order) {
    BuildInventory(inventory_, registry, order);
}

void Store::markInstalled(char decimalSeparator) {
    MarkInstalled(tree_, inventory_, decimalSeparator);
}

const StoreState& Store::readState() {
    if (statePath().empty()) {
        state_ = {};
        return state_;
    }
    LoadedStoreState loaded = LoadStoreState(statePath());
    state_ = std::move(loaded.state);
    if (!loaded.warning.empty() && tell_) {
        // The warning may run an event loop: the state is in place before it.
        tell_(loaded.warning);
    }
    return state_;
}

// `change` returns whether it altered the state. Only then is the state saved, or, when there is
// no path, the user told it cannot be saved.
void Store::updateState(const std::function<bool(StoreState&)>& change) {
    const char* const lost =
        "las elecciones de actualización y las instalaciones de esta sesión no se recordarán.";
    if (statePath().empty()) {
        state_ = {};
        if (change(state_) && tell_) {
            tell_(std::string("No se pudo guardar el estado de Quenvo: el sistema no indica una "
                              "carpeta de datos; ") +
                  lost);
        }
        return;
    }
    // Messages are gathered here and given only after the lock's block ends. That way the lock is
    // released before any message, which may run an event loop, waits on the user.
    std::vector<std::string> told;
    {
        bool busy = false;
        // Without a lock file (a folder that cannot be written) the change goes on alone, and
        // the write says whether it could be kept.
        const std::unique_ptr<platform::FileLock> lock =
            platform::lockFile(StateLockPath(statePath()), kStateLockWait, busy);
        // When another program holds the lock past the wait, the change is not applied. The state
        // is only reread, so that state_ matches the file.
        if (busy) {
            told.push_back("No se pudo guardar el estado de Quenvo en \"" + statePath() +
                           "\": otro programa de Quenvo lo tiene ocupado; " + lost);
            LoadedStoreState loaded = LoadStoreState(statePath());
            state_ = std::move(loaded.state);
        } else {
            // Read afresh under the lock, so that whatever another program wrote is kept.
            LoadedStoreState loaded = LoadStoreState(statePath());
            state_ = std::move(loaded.state);
            if (!loaded.warning.empty()) {
                told.push_back(loaded.warning);
            }
            if (change(state_) && !SaveStoreState(statePath(), state_)) {
                told.push_back("No se pudo guardar el estado de Quenvo en \"" + statePath() +
                               "\": " + lost);
            }
        }
    }
    for (const std::string& text : told) {
        if (tell_) {
            tell_(text);
        }
    }
}

void Store::reviewUpdates(const std::vector<RunInstallation>& installed) {
    updateState([this, &installed](StoreState& state) {
        // The file is written only when at least one installation was remembered.
        return RememberInstallations(state, tree_, installed) > 0;
    });
    assessOffers();
}

void Store::assessOffers() {
    offers_ = AssessUpdates(tree_, offerState(state_));
    for (auto& [node, offer] : offers_) {
        // Only an Available offer changes, and it becomes Excluded when the policy names the
        // entry's program file. Other statuses stay as assessed.
        if (offer.status == UpdateStatus::Available && policy_.excludes(node->Entry.ExeName)) {
            offer = {UpdateStatus::Excluded, std::string(kManagedByOrganisation)};
        }
    }
}

// When the policy does not allow skipping, offers are assessed on a copy as if no version were
// skipped and nothing held. The saved choices stay in the file.
StoreState Store::offerState(const StoreState& state) const {
    if (policy_.skipVersionAllowed()) {
        return state;
    }
    StoreState plain = state;
    for (auto& [name, application] : plain.applications) {
        application.skippedVersion.clear();
        application.held = false;
    }
    return plain;
}

UpdateChoices Store::choicesFor(const TCatalogEntry& entry) {
    if (!policy_.skipVersionAllowed()) {
        return {};
    }
    // A copy: a warning about the file may run an event loop, in which the tree may change.
    const TCatalogEntry application = entry; // NOLINT(performance-unnecessary-copy-initialization)
    // Reads the file afresh, so the choices reflect changes made by other programs.
    return AvailableChoices(application, readState());
}

void Store::recordRestartRequest(const std::string& file,
                                 std::chrono::system_clock::time_point when) {
    // Stored as whole seconds since the system clock's epoch. Each call replaces the previous
    // request, so only the latest is kept.
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    updateState([&file, seconds](StoreState& state) {
        state.restartRequested = RestartRequest{seconds, file};
        return true;
    });
}

PendingRestart
Store::pendingRestart(platform::RegistryReader& registry,
                      std::optional<std::chrono::system_clock::time_point> bootTime) {
    return FindPendingRestart(registry, readState(), bootTime);
}

void Store::changeUpdateChoice(const TCatalogEntry& entry, UpdateChoice choice) {
    if (!policy_.skipVersionAllowed()) {
        return;
    }
    // A copy, as above: the warnings run an event loop.
    const TCatalogEntry application = entry; // NOLINT(performance-unnecessary-copy-initialization)
    updateState([&application, choice](StoreState& state) {
        ApplyUpdateChoice(state, application, choice);
        return true;
    });
    assessOffers();
}

void Store::forgetInstallation(const std::string& applicationName) {
    updateState([&applicationName](StoreState& state) {
        const auto application = state.applications.find(applicationName);
        // Returning false when there is no last installation leaves the file untouched. An
        // application left with nothing to remember is removed from the map.
        if (application == state.applications.end() || !application->second.lastInstall) {
            return false;
        }
        application->second.lastInstall.reset();
        if (application->second.empty()) {
            state.applications.erase(application);
        }
        return true;
    });
    offers_ = AssessUpdates(tree_, state_);
}

} // namespace quenvo
