/*
 * Marks catalogue entries as installed by matching their search names against the inventory, and
 * counts the store's own pending updates. MarkInstalled gathers every node below level 0 and hands
 * all their search names to one SubstringAutomaton pass over the installed names. It then writes
 * the marks and the formatted download size in that same order.
 */
#include "core/inventory/installed_marks.h"

#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"
#include "core/inventory/substring_automaton.h"

namespace quenvo {

void MarkInstalled(CatalogTree& tree, const std::vector<TInstalledProgram>& inventory,
                   char decimalSeparator) {
    std::vector<TCatalogEntry*> applications;
    std::vector<std::string_view> searchNames;
    tree.forEachNode([&](CatalogNode& node) {
        // Only nodes below level 0 are treated as applications; top nodes get neither a mark nor a
        // size.
        if (node.level() != 0) {
            applications.push_back(&node.Entry);
            searchNames.push_back(node.Entry.SearchName);
        }
    });
    std::vector<std::string_view> installedNames;
    installedNames.reserve(inventory.size());
    for (const TInstalledProgram& row : inventory) {
        installedNames.push_back(row.Name);
    }
    const std::vector<std::size_t> rows =
        SubstringAutomaton(searchNames).firstContaining(installedNames);

    // In the same order as the search, so that a bad size stops the pass where it did.
    for (std::size_t i = 0; i < applications.size(); ++i) {
        TCatalogEntry& entry = *applications[i];
        // An entry without a match keeps whatever marks it already had.
        if (rows[i] != SubstringAutomaton::kNotFound) {
            const std::string& version = inventory[rows[i]].Version;
            entry.IsInstalled = "si";
            entry.Installed = "si (" + version + ")";
            entry.CurrentVersion = version;
        }
        entry.DownloadSize = FormatSize(StrToInt64(entry.DownloadSizeBytes), decimalSeparator);
    }
}

int CountStoreUpdates(const CatalogTree& tree, std::string_view storeVersion) {
    int count = 0;
    tree.forEachNode([&](CatalogNode& node) {
        // Any LatestVersion that differs from storeVersion counts, older or newer, since the test
        // is plain inequality.
        if (node.level() != 0 && node.Entry.Flag1 == "0" &&
            node.Entry.LatestVersion != storeVersion) {
            ++count;
        }
    });
    return count;
}

} // namespace quenvo
