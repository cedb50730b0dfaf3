#include "cli/open_store.h"

#include "cli/output.h"
#include "core/catalogue/catalogue_fetch.h"
#include "core/inventory/run_check.h"
#include "core/inventory/uninstall_scan.h"
#include "core/jobs/install_job.h"
#include "platform/registry.h"

#include <chrono>

namespace quenvo::cli {

namespace {

// The installed programs as the registry lists them now. The window sorts them with the
// user's collation; without a locale at hand, ASCII letter case is ignored.
void readInventory(Store& store) {
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    try {
        store.scanInventory(*registry, NameLessIgnoringAsciiCase);
    } catch (const std::exception& error) {
        Say(std::string("No se pudo leer toda la lista de programas instalados: ") + error.what());
    }
}

// Loads the kept catalogue, hides the store's own category and marks what is installed.
void loadAndMark(Store& store) {
    try {
        store.load();
        if (store.catalogue().empty()) {
            throw NoCatalogueError("No hay un catálogo que se pueda leer en «" +
                                   store.catalogPath() + "».");
        }
        readInventory(store);
        store.markInstalled('.');
    } catch (const NoCatalogueError&) {
        throw;
    } catch (const std::exception& error) {
        throw NoCatalogueError(error.what());
    }
}

} // namespace

bool OpenStore(Store& store) {
    bool lastGood = false;
    try {
        store.fetch();
    } catch (const FetchError& error) {
        if (!LastGoodCatalogueNote(store.catalogPath())) {
            throw NoCatalogueError(error.what());
        }
        // The message ends with the note that names the kept catalogue and its date.
        Say(error.what());
        lastGood = true;
    }
    loadAndMark(store);
    return lastGood;
}

void Reconcile(Store& store, const std::vector<report::ApplicationReport>& results) {
    // Kept so that a later run knows the machine waits for a restart until it starts again.
    for (const report::ApplicationReport& result : results) {
        if (result.restartNeeded) {
            store.recordRestartRequest(result.file, std::chrono::system_clock::now());
        }
    }
    std::vector<RunInstallation> installed;
    for (const report::ApplicationReport& result : results) {
        if (result.outcome == report::Outcome::Installed) {
            installed.push_back({result.name, result.file, result.kind, result.placed});
        }
    }
    if (installed.empty()) {
        return;
    }
    try {
        loadAndMark(store);
    } catch (const NoCatalogueError& error) {
        Say(std::string("No se pudo comprobar qué quedó instalado: ") + error.what());
        return;
    }
    store.reviewUpdates(installed);
    LogRunInstallCheck(CheckRunInstallations(store.catalogue(), installed));
}

} // namespace quenvo::cli
