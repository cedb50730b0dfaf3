#include "catalogue/catalogue_trust_host.h"

#include "Unit1.h"
#include "catalogue_keys.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "reconciliation.h"

#include <filesystem>

namespace quenvo {

namespace {

// The signed list of the current download run and the folder for private copies; set on
// the GUI thread before the installation runner starts, read by it afterwards.
struct VerifiedRun {
    Sha256List List;
    std::string PrivateParent;
};
std::shared_ptr<const VerifiedRun>& currentRun() {
    static std::shared_ptr<const VerifiedRun> run;
    return run;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    currentRun() = std::make_shared<const VerifiedRun>(VerifiedRun{list, DownloadFolder});
    return Sha256ListFetch::Verified(std::move(list));
}

install::InstallOperations StoreInstallOperations(install::InstallOperations operations) {
    const std::shared_ptr<const VerifiedRun> run = currentRun();
    if (!CatalogueSigned() || !run) {
        return operations;
    }
    operations.useVerified = [run](const std::string& package) {
        const Sha256Listing listing = run->List.Find(fileNameOf(package));
        if (listing.Verdict != Sha256Listing::Kind::Listed) {
            return std::unique_ptr<install::VerifiedUse>();
        }
        return install::UseVerified(package, listing.Sum, run->PrivateParent);
    };
    operations.holdExtracted = [run](const std::string& program) {
        return install::UseVerified(program, {}, run->PrivateParent);
    };
    return operations;
}

} // namespace quenvo
