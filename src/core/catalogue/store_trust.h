// The catalogue as one build of the store trusts it, shared by the window and the console
// program. With catalogue keys the store fetches the signed set, checks the kept copy before
// each load and gives the downloads the signed SHA-256 list as a mandatory one; without keys
// it fetches and loads as an unsigned store always has.
// Threads: the fetch and the load on the thread that owns the catalogue; StartSha256List on
// the thread that starts the downloads, before the installations begin; InstallOperations
// afterwards, on any thread.
#pragma once

#include "core/catalogue/catalogue_trust.h"
#include "core/download/sha256_list_fetch.h"
#include "core/install/install_executor.h"
#include "core/state/store_state.h"

#include <memory>
#include <string>

namespace quenvo {

class StoreTrust {
  public:
    // `keys` empty: an unsigned build. `statePath` is the store's state file, which keeps
    // the highest accepted catalogue serial. `tell` hears what the user must know about
    // that file when the trust reads or writes it (its damage, a serial not saved); those
    // messages also go to the run log.
    StoreTrust(CatalogueKeys keys, std::string statePath, StateNotice tell);

    bool catalogueSigned() const { return !keys_.empty(); }

    // The fetch of the catalogue at `url` into `catalogPath`: FetchSignedCatalogue with the
    // keys and the state file, else FetchCatalogueKeepingLastGood. Raises what they raise.
    void fetchCatalogue(const std::string& url, const std::string& catalogPath) const;

    // The file to load the catalogue from. A signed build checks the kept set again first:
    // a refused one raises a FetchError that says why. A missing catalogue is not an error
    // here: the fetch has said what went wrong.
    std::string catalogueToLoad(const std::string& catalogPath) const;

    // The SHA-256 list of a download run into `downloadFolder`: in a signed build the kept
    // list, checked again against its signed index and mandatory (empty, so refusing
    // everything, when the check fails); else the list fetched from beside `catalogUrl`
    // (nothing when that address cannot be formed).
    std::shared_ptr<Sha256ListFetch> startSha256List(const std::string& catalogUrl,
                                                     const std::string& catalogPath,
                                                     const std::string& downloadFolder);

    // The installation's operations. In a signed build each package is checked again against
    // the run's signed list just before it is used, and held (or copied into a private
    // folder inside the download folder) until its use has ended; so is the setup program
    // taken out of a kind "4" archive.
    install::InstallOperations installOperations(install::InstallOperations operations) const;

  private:
    struct VerifiedRun {
        Sha256List List;
        std::string PrivateParent;
    };

    CatalogueKeys keys_;
    std::string statePath_;
    StateNotice tell_;
    // Set when a signed run starts; the installations read it after that.
    std::shared_ptr<const VerifiedRun> run_;
};

} // namespace quenvo
