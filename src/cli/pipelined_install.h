// The console program's run: every application downloads at once, and each is installed as
// soon as its download has been verified, one at a time in the selection's order, while the
// others still download. The downloads are the core's download session, as in the window;
// only the order of work differs: the window waits for the last download and pauses.
// Threads: called on the program's main thread, which becomes the owner of the run's jobs;
// the installations run on one thread of their own.
#pragma once

#include "core/catalogue/catalog_entry.h"
#include "core/install/install_executor.h"
#include "core/report/run_report.h"
#include "core/store/store.h"

#include <vector>

namespace quenvo::cli {

struct PipelineOptions {
    // A line on standard error whenever an application's state changes.
    bool progressLines = false;
    // Portable programs' shortcuts go to the desktop that every user sees.
    bool allUsers = false;
    // An organisation's mirror of the installers, tried first; empty: QUENVO_SOURCE, if set.
    std::string source;
    // How long each setup program may run before it is ended (zero: no limit).
    std::chrono::seconds installerLimit = install::kDefaultInstallerLimit;
};

// Downloads, verifies and installs `applications` of `store`, with its trust and counters;
// one report per application, in order.
std::vector<report::ApplicationReport> RunPipelined(Store& store,
                                                    const std::vector<TCatalogEntry>& applications,
                                                    const PipelineOptions& options);

// Downloads `applications` into the mirror `folder` (ending in a separator), verified against
// the SHA-256 list, and installs nothing. A file already there that the list kept in the
// folder vouches for is kept without a request; any other is downloaded (a partial one
// resumed). Outcome "downloaded" or "failed".
std::vector<report::ApplicationReport>
DownloadToMirror(Store& store, const std::vector<TCatalogEntry>& applications,
                 const std::string& folder, bool progressLines);

} // namespace quenvo::cli
