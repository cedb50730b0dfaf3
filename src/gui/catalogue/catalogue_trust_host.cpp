#include "catalogue/catalogue_trust_host.h"

#include "catalogue_keys.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "reconciliation.h"

#include <filesystem>

namespace quenvo {

namespace {

const CatalogueKeys& trustedKeys() {
    static const CatalogueKeys keys(settings::kCatalogueKeys.begin(),
                                    settings::kCatalogueKeys.end());
    return keys;
}

} // namespace

bool CatalogueSigned() {
    return !trustedKeys().empty();
}

void FetchStoreCatalogue(const std::string& url, const std::string& catalogPath) {
    if (CatalogueSigned()) {
        FetchSignedCatalogue(url, catalogPath, trustedKeys(), StoreStatePath());
    } else {
        FetchCatalogueKeepingLastGood(url, catalogPath);
    }
}

std::string CatalogueToLoad(const std::string& catalogPath) {
    std::error_code error;
    if (!CatalogueSigned() || !std::filesystem::exists(catalogPath, error)) {
        return catalogPath;
    }
    const CatalogueTrustCheck check =
        CheckKeptCatalogue(catalogPath, trustedKeys(), StoreStatePath());
    if (!check.accepted()) {
        throw FetchError(KeptCatalogueRefusalText(check.Refusal));
    }
    return catalogPath;
}

std::shared_ptr<Sha256ListFetch> StartSha256List(const std::string& catalogUrl,
                                                 const std::string& catalogPath) {
    if (!CatalogueSigned()) {
        const std::string sumsUrl = Sha256ListUrl(catalogUrl);
        return sumsUrl.empty() ? nullptr : Sha256ListFetch::Start(sumsUrl);
    }
    const std::string listPath = CatalogueSiblingPath(catalogPath, kSha256ListFileName);
    const CatalogueTrustCheck check =
        CheckKeptCatalogue(catalogPath, trustedKeys(), StoreStatePath());
    Sha256List list;
    std::string error;
    if (check.accepted()) {
        const std::string text = ReadKeptFile(listPath).value_or(std::string());
        // Read again after the check: it must still be the list the index vouches for.
        if (Sha256Hex(text) == check.Index->Files.at(kSha256ListFileName).Sha256) {
            list = Sha256List::Parse(text);
        } else {
            error = CatalogueRefusalText(CatalogueRefusal::SumsDiffer);
        }
    } else {
        error = CatalogueRefusalText(check.Refusal);
    }
    LogLine(Sha256ListFetchLine(listPath, error, error.empty()));
    return Sha256ListFetch::Verified(std::move(list));
}

} // namespace quenvo
