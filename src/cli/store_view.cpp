/*
 * Opens the store for the console program: fixed paths for the catalogue beside the program and
 * the state file in the data folder, a fetch through StoreTrust that falls back to the last good
 * catalogue, then a load that hides the first category and marks installed entries from the
 * registry. OpenStoreView must run first, since loadAndMark, ReadStoreState and Reconcile read the
 * paths it sets in the view. After a run, Reconcile rebuilds jobs from the installed reports,
 * loads again, remembers them in the state file and logs the check.
 */
#include "cli/store_view.h"

#include "catalogue_keys.h"
#include "cli/output.h"
#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/catalogue_loader.h"
#include "core/catalogue/selection_file.h"
#include "core/catalogue/signed_index.h"
#include "core/catalogue/store_trust.h"
#include "core/inventory/installed_marks.h"
#include "core/inventory/run_check.h"
#include "core/inventory/uninstall_scan.h"
#include "core/inventory/update_offers.h"
#include "core/jobs/install_job.h"
#include "core/settings.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace quenvo::cli {

const CatalogueKeys& TrustedCatalogueKeys() {
    // Built once from the settings' key list on first use and shared by every later call.
    static const CatalogueKeys keys(settings::kCatalogueKeys.begin(),
                                    settings::kCatalogueKeys.end());
    return keys;
}

std::string StoreStatePath() {
    const std::string folder = platform::storeDataFolder();
    // No data folder gives an empty path, which ReadStoreState and Reconcile take as having no
    // state file.
    return folder.empty() ? std::string() : folder + "state.json";
}

std::string StoreCatalogPath() {
    // The window's name for the catalogue it keeps beside the program: both programs share it.
    return platform::programFolder() + kCatalogueFileName;
}

namespace {

// The installed programs as the registry lists them now. The window sorts them with the
// user's collation; without a locale at hand, ASCII letter case is ignored.
std::vector<TInstalledProgram> readInventory() {
    std::vector<TInstalledProgram> rows;
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    try {
        BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
    } catch (const std::exception& error) {
        Say(std::string("No se pudo leer toda la lista de programas instalados: ") + error.what());
    }
    return rows;
}

// Loads the kept catalogue, hides the store's own category and marks what is installed.
void loadAndMark(StoreView& view) {
    try {
        // A fresh trust is made on each load, reading the state file as it is then; the trust
        // decides what is loaded for the catalogue path.
        const StoreTrust trust(TrustedCatalogueKeys(), view.statePath, Say);
        CatalogueWalkState walk;
        LoadCatalogue(view.tree, walk, trust.catalogueToLoad(view.catalogPath));
        // An empty tree after loading counts as no catalogue, and both this and any other
        // exception leave as NoCatalogueError.
        if (view.tree.empty()) {
            throw NoCatalogueError("No hay un catálogo que se pueda leer en «" + view.catalogPath +
                                   "».");
        }
        HideFirstCategory(view.tree);
        MarkInstalled(view.tree, readInventory(), '.');
    } catch (const NoCatalogueError&) {
        throw;
    } catch (const std::exception& error) {
        throw NoCatalogueError(error.what());
    }
}

} // namespace

void OpenStoreView(StoreView& view) {
    view.catalogPath = StoreCatalogPath();
    view.statePath = StoreStatePath();
    view.lastGoodCatalogue = false;
    try {
        // A temporary trust only fetches; a fetch failure falls back only when a last good
        // catalogue note exists for the kept file.
        StoreTrust(TrustedCatalogueKeys(), view.statePath, Say)
            .fetchCatalogue(settings::catalogUrl(), view.catalogPath);
    } catch (const FetchError& error) {
        if (!LastGoodCatalogueNote(view.catalogPath)) {
            throw NoCatalogueError(error.what());
        }
        // The message ends with the note that names the kept catalogue and its date.
        Say(error.what());
        view.lastGoodCatalogue = true;
    }
    loadAndMark(view);
}

StoreState ReadStoreState(const StoreView& view) {
    if (view.statePath.empty()) {
        return {};
    }
    LoadedStoreState loaded = LoadStoreState(view.statePath);
    if (!loaded.warning.empty()) {
        Say(loaded.warning);
    }
    return std::move(loaded.state);
}

void Reconcile(StoreView& view, const std::vector<report::ApplicationReport>& results) {
    // Only reports with outcome Installed become jobs, marked Succeeded, so that the state and the
    // check see just what this run installed.
    JobList jobs;
    for (const report::ApplicationReport& result : results) {
        if (result.outcome == report::Outcome::Installed) {
            TInstallJob& job = jobs.append();
            job.SoftwareName = result.name;
            job.FileName = result.file;
            job.InstallKind = result.kind;
            job.Status = JobStatus::Succeeded;
        }
    }
    if (jobs.empty()) {
        return;
    }
    try {
        loadAndMark(view);
    } catch (const NoCatalogueError& error) {
        Say(std::string("No se pudo comprobar qué quedó instalado: ") + error.what());
        return;
    }
    StoreState state = ReadStoreState(view);
    // The state is saved only when at least one installation was remembered; the check is logged
    // either way once the catalogue has loaded.
    if (RememberInstallations(state, view.tree, jobs) > 0) {
        if (view.statePath.empty()) {
            Say("No se pudo guardar el estado de Quenvo: el sistema no indica una carpeta de "
                "datos.");
        } else if (!SaveStoreState(view.statePath, state)) {
            Say("No se pudo guardar el estado de Quenvo en «" + view.statePath + "».");
        }
    }
    LogRunInstallCheck(CheckRunInstallations(view.tree, jobs));
}

} // namespace quenvo::cli
