/*
 * Keeps one process-wide StoreTrust, built from the compiled-in catalogue keys and the store's
 * state path, and passes the catalogue fetch, the load, the SHA-256 list and the install
 * operations through it. A build counts as signed exactly when that key set is non-empty.
 */
#include "catalogue/catalogue_trust_host.h"

#include "Unit1.h"
#include "catalogue_keys.h"
#include "reconciliation.h"

#include <utility>

namespace quenvo {

namespace {

const CatalogueKeys& trustedKeys() {
    // The key set is built once from the compiled-in settings and shared by every later trust.
    static const CatalogueKeys keys(settings::kCatalogueKeys.begin(),
                                    settings::kCatalogueKeys.end());
    return keys;
}

} // namespace

bool CatalogueSigned() {
    return !trustedKeys().empty();
}

StoreTrust& StoreCatalogueTrust() {
    // Built on first use, after a test has had its chance to point the state file elsewhere;
    // a later change of path is followed as well.
    static StoreTrust trust(trustedKeys(), StoreStatePath(), WarnAboutStoreState);
    // This remembers the path the trust was built with. If StoreStatePath() returns a different
    // path later, the next call builds a fresh trust for the new path.
    static std::string builtFor = StoreStatePath();
    if (builtFor != StoreStatePath()) {
        builtFor = StoreStatePath();
        // Assignment replaces the trust in place, so references returned by earlier calls now
        // refer to the rebuilt one.
        trust = StoreTrust(trustedKeys(), builtFor, WarnAboutStoreState);
    }
    return trust;
}

void FetchStoreCatalogue(const std::string& url, const std::string& catalogPath) {
    StoreCatalogueTrust().fetchCatalogue(url, catalogPath);
}

std::string CatalogueToLoad(const std::string& catalogPath) {
    return StoreCatalogueTrust().catalogueToLoad(catalogPath);
}

std::shared_ptr<Sha256ListFetch> StartSha256List(const std::string& catalogUrl,
                                                 const std::string& catalogPath) {
    // Downloads are placed in DownloadFolder.
    return StoreCatalogueTrust().startSha256List(catalogUrl, catalogPath, DownloadFolder);
}

install::InstallOperations StoreInstallOperations(install::InstallOperations operations) {
    return StoreCatalogueTrust().installOperations(std::move(operations));
}

} // namespace quenvo
