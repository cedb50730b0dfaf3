// The store's catalogue as this build trusts it. A build with catalogue keys compiled in
// (QUENVO_CATALOG_KEYS) fetches the signed set, checks the kept copy before each load and
// gives the downloads the signed SHA-256 list as a mandatory one; a build without keys
// fetches and loads as before. GUI thread only.
#pragma once

#include "core/catalogue/store_trust.h"
#include "core/download/sha256_list_fetch.h"
#include "core/install/install_executor.h"

#include <memory>
#include <string>

namespace quenvo {

// True when this build was given catalogue keys.
bool CatalogueSigned();

// This build's trust, with its compiled-in keys and the store's state file.
StoreTrust& StoreCatalogueTrust();

// The start-up fetch of the catalogue at `url` into `catalogPath`: FetchSignedCatalogue
// with the compiled-in keys and the store's state file, else FetchCatalogueKeepingLastGood.
// Raises what they raise.
void FetchStoreCatalogue(const std::string& url, const std::string& catalogPath);

// The file to load the catalogue from. In a signed build the kept set is checked again
// first: a refused one raises a FetchError that says why (and the caller loads nothing).
// A missing catalogue is not an error here: the fetch has said what went wrong.
std::string CatalogueToLoad(const std::string& catalogPath);

// The SHA-256 list of a download run: in a signed build the kept list, checked again
// against its signed index and mandatory (empty, so refusing everything, when the check
// fails); else the list fetched from beside `catalogUrl` (nothing when that address
// cannot be formed).
std::shared_ptr<Sha256ListFetch> StartSha256List(const std::string& catalogUrl,
                                                 const std::string& catalogPath);

// The installation's operations for this build. In a signed build each package is checked
// again against the run's signed list just before it is used, and held (or copied into a
// private folder inside the download folder) until its use has ended; so is the setup
// program taken out of a kind "4" archive. Call after StartSha256List, on any thread.
install::InstallOperations StoreInstallOperations(install::InstallOperations operations);

} // namespace quenvo
