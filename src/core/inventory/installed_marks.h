// Reconciling the catalogue with the inventory: marking the applications found
// installed, filling the download sizes, and finding the store's own update. Runs on
// the GUI thread.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/inventory/installed_program.h"

#include <string_view>
#include <vector>

namespace quenvo {

// For every application of the tree in pre-order (hidden ones included): when its
// upper-cased SearchName (ASCII letters only) is in the upper-cased name of an inventory
// row, the first such row marks it: IsInstalled "si", Installed "si (" + the row's version
// + ")" and CurrentVersion the row's version, which the update offers compare. An empty
// SearchName marks nothing. The names are read in one pass for all applications at once. Then
// DownloadSize := FormatSize of DownloadSizeBytes. A DownloadSizeBytes that is not a
// 64-bit integer raises InvalidIntegerError there, leaving that entry's size and every
// later entry untouched.
void MarkInstalled(CatalogTree& tree, const std::vector<TInstalledProgram>& inventory,
                   char decimalSeparator);

// How many store entries (applications whose Flag1 is exactly "0", in any category)
// list a LatestVersion other than `storeVersion`: one update question each.
int CountStoreUpdates(const CatalogTree& tree, std::string_view storeVersion);

} // namespace quenvo
