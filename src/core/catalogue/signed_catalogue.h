// The catalogue of a build that trusts catalogue keys: fetched with its SHA-256 list, its
// signed index and the index's signature, accepted only when the trust check passes, and
// checked again each time the kept copy is used. Runs on the calling thread.
#pragma once

#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/catalogue_trust.h"
#include "core/download/sha256_list.h"

#include <optional>
#include <string>

namespace quenvo {

// The path of a file kept beside the catalogue at `catalogPath`.
std::string CatalogueSiblingPath(const std::string& catalogPath, const std::string& name);

// The whole of a kept file; nothing when it cannot be read.
std::optional<std::string> ReadKeptFile(const std::string& path);

// Fetches the index and its signature, then the catalogue and the SHA-256 list, from
// beside `url`. When the trust check passes with `keys`, the current time and the serial
// in the state file at `statePath`, the four files replace those beside `catalogPath` and
// the state file keeps the index's serial if it is the highest yet. Otherwise nothing
// beside `catalogPath` changes and a FetchError says why: a network fault or an answer
// other than 200 as FetchCatalogue words it (a missing index or signature is a refusal
// like a bad one), or CatalogueRefusalText; when a kept catalogue exists, its
// LastGoodCatalogueNote follows on a second line. Each outcome goes to the run log.
void FetchSignedCatalogue(const std::string& url, const std::string& catalogPath,
                          const CatalogueKeys& keys, const std::string& statePath,
                          FetchLimits limits = {});

// The kept catalogue, list, index and signature beside `catalogPath`, checked again as a
// fetched set is: what refuses them (NoSignature when there are none).
CatalogueTrustCheck CheckKeptCatalogue(const std::string& catalogPath, const CatalogueKeys& keys,
                                       const std::string& statePath);

// The message shown when the kept catalogue is refused at a load.
std::string KeptCatalogueRefusalText(CatalogueRefusal refusal);

} // namespace quenvo
