// What a window removes: an application of the catalogue or a program the registry lists,
// each found as the console program finds it, so that both remove the same thing.
#pragma once

#include "core/catalogue/catalog_entry.h"
#include "core/common/placed_files.h"
#include "core/inventory/installed_program.h"
#include "core/inventory/uninstall_scan.h"
#include "core/state/store_state.h"

#include <optional>
#include <string>
#include <vector>

namespace quenvo {

struct RemovalTarget {
    // The name the question and the outcome give: the catalogue's, or the display name.
    std::string name;
    // The catalogue application's name; empty for a program outside the catalogue.
    std::string applicationName;
    // The catalogue's switches for the application's installer, a hint of its family.
    std::string switches;
    // The uninstall entry found; nothing when the registry lists none.
    std::optional<UninstallEntry> entry;
    // A portable program ("p1", "p3"): what the store placed, as its state file records it.
    bool portable = false;
    std::optional<PlacedFiles> placed;
};

// Whether the catalogue's kind `kind` places files instead of starting an installer.
bool IsPortableKind(const std::string& kind);

// The removal of a catalogue application: a portable one by the record of its last
// installation; any other by the first uninstall entry, in the inventory's order (names with
// ASCII case ignored), whose display name contains its search name, as the store marks it
// installed.
RemovalTarget ApplicationRemoval(const TCatalogEntry& application, const StoreState& state,
                                 std::vector<UninstallEntry> entries);

// Whether the window offers to remove a catalogue application: one marked installed, or a
// portable one a file of whose last installation is still there.
bool OffersRemoval(const TCatalogEntry& application, const StoreState& state);

// The removal of the program a row of the inventory shows: the first entry with the row's
// name, publisher, version, date and folder; nothing when the registry no longer lists it.
std::optional<RemovalTarget> ProgramRemoval(const TInstalledProgram& row,
                                            const std::vector<UninstallEntry>& entries);

} // namespace quenvo
