// The catalogue of a build that trusts catalogue keys: fetched with its SHA-256 list, its
// signed index and the index's signature, accepted only when the trust check passes, and
// checked again each time the kept copy is used. Runs on the calling thread.
#pragma once

#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/catalogue_trust.h"
#include "core/download/sha256_list.h"
#include "core/state/store_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quenvo {

// The path of a file kept beside the catalogue at `catalogPath`.
std::string CatalogueSiblingPath(const std::string& catalogPath, const std::string& name);

// The whole of a kept file; nothing when it cannot be read.
std::optional<std::string> ReadKeptFile(const std::string& path);

// The serial of the index kept beside `catalogPath` when its signature verifies with `keys`
// and it reads as an index (expired or not: it was accepted once); else nothing.
std::optional<std::int64_t> KeptIndexSerial(const std::string& catalogPath,
                                            const CatalogueKeys& keys);

// The lowest serial this machine accepts: the higher of the state file's and the kept
// index's (KeptIndexSerial), -1 when neither has one. The kept set lies beside the program,
// where only administrators write, so a state file that was lost, damaged or replaced with
// an older one does not open the door to a replay of an older signed set.
std::int64_t LowestAcceptedSerial(const StoreState& state, const std::string& catalogPath,
                                  const CatalogueKeys& keys);

// Fetches the index and its signature, then the catalogue and the SHA-256 list, from
// beside `url`. When the trust check passes with `keys`, the current time and
// LowestAcceptedSerial (the state file at `statePath` and the kept set), the four files
// replace those beside `catalogPath` and the state file keeps the index's serial if it is
// the highest yet. Otherwise nothing beside `catalogPath` changes and a FetchError says
// why: a network fault or an answer other than 200 as FetchCatalogue words it (a missing
// index or signature is a refusal like a bad one), or CatalogueRefusalText; when a kept
// catalogue exists, its LastGoodCatalogueNote follows on a second line. Each outcome goes
// to the run log. The warning of a damaged state file, and the error of a serial that
// cannot be saved, go to the run log and to `tell`.
void FetchSignedCatalogue(const std::string& url, const std::string& catalogPath,
                          const CatalogueKeys& keys, const std::string& statePath,
                          const StateNotice& tell, FetchLimits limits = {});

// The kept catalogue, list, index and signature beside `catalogPath`, read as one set and
// checked again as a fetched set is: what refuses them (NoSignature when there are none).
// `read`, when given, receives the files as they were checked. A damaged state file's
// warning goes to `tell`.
CatalogueTrustCheck CheckKeptCatalogue(const std::string& catalogPath, const CatalogueKeys& keys,
                                       const std::string& statePath, const StateNotice& tell,
                                       SignedCatalogueFiles* read = nullptr);

// The error of a fetch that found the kept set held by another Quenvo program for longer
// than it waits.
std::string KeptSetBusyText(const std::string& catalogPath);

// The error told when the accepted serial cannot be kept in the state file at `statePath`.
std::string SerialNotSavedText(const std::string& statePath, std::int64_t serial);

// The message shown when the kept catalogue is refused at a load.
std::string KeptCatalogueRefusalText(CatalogueRefusal refusal);

} // namespace quenvo
