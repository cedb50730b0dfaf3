// Reconciling the catalogue with the inventory: marking the applications found
// installed, filling the download sizes, and finding the store's own update. Runs on
// the GUI thread.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/inventory/installed_program.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

// The inventory's names upper-cased (ASCII only) once, for many look-ups.
class InstalledNameIndex {
  public:
    explicit InstalledNameIndex(const std::vector<TInstalledProgram>& inventory);
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    // The first row, in inventory order, whose upper-cased name contains `upperKey`;
    // kNotFound for an empty key or no such row.
    std::size_t firstContaining(std::string_view upperKey) const;

  private:
    std::vector<std::string> upperNames_;
};

// For every application of the tree in pre-order (hidden ones included): when its
// upper-cased SearchName is in the upper-cased name of an inventory row, the first such
// row marks it: IsInstalled "si", Installed "si (" + the row's version + ")" and
// CurrentVersion the row's version, which the update offers compare. Then
// DownloadSize := FormatSize of DownloadSizeBytes. A DownloadSizeBytes that is not a
// 64-bit integer raises InvalidIntegerError there, leaving that entry's size and every
// later entry untouched.
void MarkInstalled(CatalogTree& tree, const std::vector<TInstalledProgram>& inventory,
                   char decimalSeparator);

// How many store entries (applications whose Flag1 is exactly "0", in any category)
// list a LatestVersion other than `storeVersion`: one update question each.
int CountStoreUpdates(const CatalogTree& tree, std::string_view storeVersion);

} // namespace quenvo
