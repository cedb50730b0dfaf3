// Which uninstall entry stands for an application of the catalogue: the one that marks it
// installed, so that the window and the console program remove what the catalogue shows.
#pragma once

#include "core/catalogue/catalog_entry.h"
#include "core/inventory/uninstall_scan.h"

#include <optional>
#include <vector>

namespace quenvo::uninstall {

// The entries in the inventory's order: by display name, ASCII letter case ignored, the
// registry's order kept among equal names.
void SortLikeTheInventory(std::vector<UninstallEntry>& entries);

// The first of `sortedEntries` whose display name contains the application's search name, as
// MarkInstalled finds it; nothing for an application without a search name or not listed.
std::optional<UninstallEntry> EntryOfApplication(const TCatalogEntry& application,
                                                 const std::vector<UninstallEntry>& sortedEntries);

} // namespace quenvo::uninstall
