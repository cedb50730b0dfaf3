// The catalogue as a program of the store fetches and loads it, for the catalogue keys that
// program trusts: with keys, the signed set (FetchSignedCatalogue), checked again before each
// load; without, the plain document with the last good one kept (FetchCatalogueKeepingLastGood).
// The window and the console program differ only in where the keys and the state file come
// from. Runs on the calling thread.
#pragma once

#include "core/catalogue/catalogue_trust.h"

#include <string>

namespace quenvo {

// Fetches the catalogue at `url` into `catalogPath`. Raises the FetchError of the fetch, whose
// message gains the LastGoodCatalogueNote when an earlier catalogue is kept.
void FetchTrustedCatalogue(const std::string& url, const std::string& catalogPath,
                           const CatalogueKeys& keys, const std::string& statePath);

// Before a load: with keys, the kept set is checked again, and a refused one raises a
// FetchError that says why. A missing catalogue raises nothing here: the fetch has said what
// went wrong, and the load finds nothing.
void CheckCatalogueBeforeLoad(const std::string& catalogPath, const CatalogueKeys& keys,
                              const std::string& statePath);

} // namespace quenvo
