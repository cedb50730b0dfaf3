// The console program's removals: what each application or program named is, in the registry
// or in the state file, and its removal one at a time, each reported. Single-threaded: every
// uninstaller runs on the program's main thread, which waits for it.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/common/placed_files.h"
#include "core/inventory/uninstall_scan.h"
#include "core/report/run_report.h"
#include "core/state/store_state.h"
#include "core/store/store.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::cli {

// What one removal is about.
struct UninstallTarget {
    // The name the report gives: the catalogue's, or the registry's display name.
    std::string name;
    // The catalogue's file name and kind; empty for a program named by its display name.
    std::string file;
    std::string kind;
    // The catalogue's switches for the application's installer, a hint of its family.
    std::string switches;
    // The uninstall entry found; nothing when the registry lists none.
    std::optional<UninstallEntry> entry;
    // A portable program ("p1", "p3"): what the store placed, as its state file records it.
    bool portable = false;
    std::optional<PlacedFiles> placed;
};

// The catalogue's applications as removals: a portable one by the record of its last
// installation; any other by the first uninstall entry, in the inventory's order (names with
// ASCII case ignored), whose display name contains its search name, as the store marks it
// installed.
std::vector<UninstallTarget> CatalogueTargets(const std::vector<CatalogNode*>& applications,
                                              const StoreState& state,
                                              std::vector<UninstallEntry> entries);

// The entries whose display name is `name`, ASCII letter case ignored.
std::vector<UninstallEntry> EntriesNamed(const std::vector<UninstallEntry>& entries,
                                         const std::string& name);

// Where an entry is, as a person finds it in the registry editor:
// "HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\<key>".
std::string EntryPlace(const UninstallEntry& entry);

// Removes each target in order (a dry run decides and removes nothing), with a line before
// each, its log line, and one report each. An application of the catalogue that is removed
// has its last installation forgotten in the state file. Each uninstaller may run for
// `limit` (zero: no limit) with everything it starts.
std::vector<report::ApplicationReport> RunUninstalls(Store& store,
                                                     const std::vector<UninstallTarget>& targets,
                                                     bool dryRun, std::chrono::seconds limit);

} // namespace quenvo::cli
