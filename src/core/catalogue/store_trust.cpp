/*
 * Chooses on each call between the signed and the unsigned path, depending on whether keys were
 * given. startSha256List checks the kept set again and keeps the list, together with the download
 * folder, in run_. installOperations, called after it, hands that run to a useVerified hook;
 * before any signed run it returns the operations untouched.
 */
#include "core/catalogue/store_trust.h"

#include "core/catalogue/signed_catalogue.h"
#include "core/download/sha256_list.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"

#include <filesystem>
#include <utility>

namespace quenvo {

namespace {

// Cuts after the last '/' or '\\', so "dir\\setup.exe" gives "setup.exe"; a path with neither
// comes back whole.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

StoreTrust::StoreTrust(CatalogueKeys keys, std::string statePath, StateNotice tell)
    : keys_(std::move(keys)), statePath_(std::move(statePath)), tell_(std::move(tell)) {}

void StoreTrust::fetchCatalogue(const std::string& url, const std::string& catalogPath) const {
    if (catalogueSigned()) {
        FetchSignedCatalogue(url, catalogPath, keys_, statePath_, tell_);
    } else {
        FetchCatalogueKeepingLastGood(url, catalogPath);
    }
}

std::string StoreTrust::catalogueToLoad(const std::string& catalogPath) const {
    std::error_code error;
    // exists reports through `error` instead of throwing. A path it cannot examine counts as
    // missing and is returned unchecked.
    if (!catalogueSigned() || !std::filesystem::exists(catalogPath, error)) {
        return catalogPath;
    }
    const CatalogueTrustCheck check = CheckKeptCatalogue(catalogPath, keys_, statePath_, tell_);
    if (!check.accepted()) {
        throw FetchError(KeptCatalogueRefusalText(check.Refusal));
    }
    return catalogPath;
}

std::shared_ptr<Sha256ListFetch> StoreTrust::startSha256List(const std::string& catalogUrl,
                                                             const std::string& catalogPath,
                                                             const std::string& downloadFolder) {
    if (!catalogueSigned()) {
        const std::string sumsUrl = Sha256ListUrl(catalogUrl);
        return sumsUrl.empty() ? nullptr : Sha256ListFetch::Start(sumsUrl);
    }
    const std::string listPath = CatalogueSiblingPath(catalogPath, kSha256ListFileName);
    SignedCatalogueFiles read;
    // `read` receives the file contents exactly as they were checked, so the list parsed below is
    // the one the signature covered.
    const CatalogueTrustCheck check =
        CheckKeptCatalogue(catalogPath, keys_, statePath_, tell_, &read);
    Sha256List list;
    std::string error;
    if (check.accepted()) {
        // The list exactly as it was checked with the rest of its set.
        list = Sha256List::Parse(read.Sums.value_or(std::string()));
    } else {
        // On refusal, `list` stays default-constructed and the refusal text is logged as the
        // error.
        error = CatalogueRefusalText(check.Refusal);
    }
    LogLine(Sha256ListFetchLine(listPath, error, error.empty()));
    // This is set even when the check failed, so installOperations still wraps the packages. The
    // copy is made before `list` is moved away below.
    run_ = std::make_shared<const VerifiedRun>(VerifiedRun{list, downloadFolder});
    return Sha256ListFetch::Verified(std::move(list));
}

install::InstallOperations
StoreTrust::installOperations(install::InstallOperations operations) const {
    const std::shared_ptr<const VerifiedRun> run = run_;
    if (!catalogueSigned() || !run) {
        return operations;
    }
    operations.useVerified = [run](const std::string& package) {
        const Sha256Listing listing = run->List.Find(fileNameOf(package));
        // The package is looked up by file name alone. Any verdict other than Listed yields a null
        // pointer.
        if (listing.Verdict != Sha256Listing::Kind::Listed) {
            return std::unique_ptr<install::VerifiedUse>();
        }
        return install::UseVerified(package, listing.Sum, run->PrivateParent);
    };
    return operations;
}

} // namespace quenvo
