/*
 * Puts uninstall entries in the inventory's order and picks the first whose display name contains
 * an application's search name, so the answer depends on the entries having been sorted first.
 */
#include "core/uninstall/application_entry.h"

#include <algorithm>

namespace quenvo::uninstall {

void SortLikeTheInventory(std::vector<UninstallEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const UninstallEntry& a, const UninstallEntry& b) {
                         return NameLessIgnoringAsciiCase(a.program.Name, b.program.Name);
                     });
}

std::optional<UninstallEntry> EntryOfApplication(const TCatalogEntry& application,
                                                 const std::vector<UninstallEntry>& sortedEntries) {
    // An empty search name is found at position 0 of every display name, so without this check the
    // first entry would always match.
    if (application.SearchName.empty()) {
        return std::nullopt;
    }
    const auto found = std::find_if(
        sortedEntries.begin(), sortedEntries.end(), [&application](const UninstallEntry& entry) {
            return entry.program.Name.find(application.SearchName) != std::string::npos;
        });
    if (found == sortedEntries.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace quenvo::uninstall
