/*
 * Free-function form of the signed or unsigned choice. It takes the keys and the state path on
 * each call and passes no state notice to the signed calls.
 */
#include "core/catalogue/trusted_catalogue.h"

#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/signed_catalogue.h"

#include <filesystem>

namespace quenvo {

void FetchTrustedCatalogue(const std::string& url, const std::string& catalogPath,
                           const CatalogueKeys& keys, const std::string& statePath) {
    if (keys.empty()) {
        FetchCatalogueKeepingLastGood(url, catalogPath);
    } else {
        FetchSignedCatalogue(url, catalogPath, keys, statePath);
    }
}

void CheckCatalogueBeforeLoad(const std::string& catalogPath, const CatalogueKeys& keys,
                              const std::string& statePath) {
    std::error_code error;
    // A path that cannot be examined counts as missing, so nothing is raised.
    if (keys.empty() || !std::filesystem::exists(catalogPath, error)) {
        return;
    }
    const CatalogueTrustCheck check = CheckKeptCatalogue(catalogPath, keys, statePath);
    if (!check.accepted()) {
        throw FetchError(KeptCatalogueRefusalText(check.Refusal));
    }
}

} // namespace quenvo
