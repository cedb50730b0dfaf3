#include "core/inventory/installed_marks.h"

#include "core/catalogue/size_format.h"
#include "core/common/conversions.h"
#include "platform/formats/ascii_text.h"

namespace quenvo {

InstalledNameIndex::InstalledNameIndex(const std::vector<TInstalledProgram>& inventory) {
    upperNames_.reserve(inventory.size());
    for (const TInstalledProgram& row : inventory) {
        upperNames_.push_back(formats::upperCaseAscii(row.Name));
    }
}

std::size_t InstalledNameIndex::firstContaining(std::string_view upperKey) const {
    if (upperKey.empty()) {
        return kNotFound;
    }
    for (std::size_t i = 0; i < upperNames_.size(); ++i) {
        if (upperNames_[i].find(upperKey) != std::string::npos) {
            return i;
        }
    }
    return kNotFound;
}

void MarkInstalled(CatalogTree& tree, const std::vector<TInstalledProgram>& inventory,
                   char decimalSeparator) {
    const InstalledNameIndex index(inventory);
    tree.forEachNode([&](CatalogNode& node) {
        if (node.level() == 0) {
            return;
        }
        TCatalogEntry& entry = node.Entry;
        const std::size_t row = index.firstContaining(formats::upperCaseAscii(entry.SearchName));
        if (row != InstalledNameIndex::kNotFound) {
            entry.IsInstalled = "si";
            entry.Installed = "si (" + inventory[row].Version + ")";
            entry.CurrentVersion = inventory[row].Version;
        }
        entry.DownloadSize = FormatSize(StrToInt64(entry.DownloadSizeBytes), decimalSeparator);
    });
}

int CountStoreUpdates(const CatalogTree& tree, std::string_view storeVersion) {
    int count = 0;
    tree.forEachNode([&](CatalogNode& node) {
        if (node.level() != 0 && node.Entry.Flag1 == "0" &&
            node.Entry.LatestVersion != storeVersion) {
            ++count;
        }
    });
    return count;
}

} // namespace quenvo
