/*
 * Builds the RemovalTarget that a window acts on. A catalogue application resolves either to the
 * files its last recorded installation placed, for portable kinds, or to the first uninstall entry
 * whose name contains its search name. A registry row resolves to the entry with exactly its
 * fields. OffersRemoval reads the same recorded placement to tell whether a portable application
 * still has something to remove.
 */
#include "uninstall/removal_target.h"

#include "core/install/install_kind.h"
#include "core/uninstall/portable_removal.h"

#include <algorithm>

namespace quenvo {

namespace {

// Gives nothing when the state file has no record of the application, records no last
// installation, or records one that placed no files. An empty placement therefore counts as none.
std::optional<PlacedFiles> recordedPlacement(const std::string& applicationName,
                                             const StoreState& state) {
    const auto remembered = state.applications.find(applicationName);
    if (remembered == state.applications.end() || !remembered->second.lastInstall ||
        remembered->second.lastInstall->placed.empty()) {
        return std::nullopt;
    }
    return remembered->second.lastInstall->placed;
}

// All five fields must match, so a program reinstalled at another version, date or folder is a
// different row.
bool sameRow(const TInstalledProgram& a, const TInstalledProgram& b) {
    return a.Name == b.Name && a.Publisher == b.Publisher && a.Version == b.Version &&
           a.InstallDate == b.InstallDate && a.Path == b.Path;
}

} // namespace

// A kind that does not parse gives nothing and counts as not portable.
bool IsPortableKind(const std::string& kind) {
    const std::optional<install::InstallKind> parsed = install::ParseInstallKind(kind);
    return parsed && !install::StartsAProgram(*parsed);
}

RemovalTarget ApplicationRemoval(const TCatalogEntry& application, const StoreState& state,
                                 std::vector<UninstallEntry> entries) {
    RemovalTarget target;
    target.name = application.Name;
    target.applicationName = application.Name;
    target.switches = application.Flag2;
    target.portable = IsPortableKind(application.Flag1);
    if (target.portable) {
        target.placed = recordedPlacement(application.Name, state);
        return target;
    }
    // With no search name, no entry can be matched, so the target keeps no entry.
    if (application.SearchName.empty()) {
        return target;
    }
    // The vector is a copy, so sorting it by name with ASCII case ignored fixes which entry wins
    // when several contain the search name. The stable sort keeps the scan order among equal
    // names.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const UninstallEntry& a, const UninstallEntry& b) {
                         return NameLessIgnoringAsciiCase(a.program.Name, b.program.Name);
                     });
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&application](const UninstallEntry& entry) {
            return entry.program.Name.find(application.SearchName) != std::string::npos;
        });
    if (found != entries.end()) {
        target.entry = *found;
    }
    return target;
}

bool OffersRemoval(const TCatalogEntry& application, const StoreState& state) {
    if (application.IsInstalled == "si") {
        return true;
    }
    if (!IsPortableKind(application.Flag1)) {
        return false;
    }
    const std::optional<PlacedFiles> placed = recordedPlacement(application.Name, state);
    return placed && uninstall::AnyPlacedFileThere(*placed);
}

std::optional<RemovalTarget> ProgramRemoval(const TInstalledProgram& row,
                                            const std::vector<UninstallEntry>& entries) {
    const auto found =
        std::find_if(entries.begin(), entries.end(),
                     [&row](const UninstallEntry& entry) { return sameRow(entry.program, row); });
    if (found == entries.end()) {
        return std::nullopt;
    }
    RemovalTarget target;
    target.name = row.Name;
    target.entry = *found;
    return target;
}

} // namespace quenvo
