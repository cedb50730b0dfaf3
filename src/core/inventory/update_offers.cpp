/*
 * Decides, for each catalogue application, which update state to show and whether an install would
 * find it already current. It works from the catalogue entry and from StoreState's per-application
 * record: the held flag, the skipped version and the last install. AssessUpdates builds an offers
 * map keyed by node address, which IsUpdateAvailable, ShownUpdates, CountShownUpdates and
 * SelectUpdates then read. RememberInstallations and ApplyUpdateChoice write StoreState, so offers
 * must be assessed again after either one, and again after the tree is rebuilt.
 */
#include "core/inventory/update_offers.h"

#include "core/catalogue/check_tracking.h"
#include "core/install/install_kind.h"
#include "core/inventory/version_order.h"
#include "platform/formats/ascii_text.h"

namespace quenvo {

namespace {

// Null means the store remembers nothing for this name, and callers treat that as no choices and
// no last install.
const ApplicationState* applicationState(const StoreState& state, const std::string& name) {
    const auto found = state.applications.find(name);
    return found != state.applications.end() ? &found->second : nullptr;
}

// The same version: by version order, or by text where either text is no version at all.
bool sameVersion(const std::string& a, const std::string& b) {
    const std::optional<std::strong_ordering> order = CompareVersionTexts(a, b);
    // When either text gives no version order, exact text equality decides, and it is
    // case-sensitive.
    return order ? *order == 0 : a == b;
}

bool skipsListedVersion(const ApplicationState& application, const TCatalogEntry& entry) {
    // An empty skipped version means nothing is skipped. A skip holds only while the catalogue
    // still lists that very version.
    return !application.skippedVersion.empty() &&
           sameVersion(application.skippedVersion, entry.LatestVersion);
}

// The store installed the version the catalogue still lists, from the same installer, and
// the program declared an older one afterwards.
bool installedWithoutEffect(const ApplicationState& application, const TCatalogEntry& entry) {
    if (!application.lastInstall) {
        return false;
    }
    const InstallRecord& record = *application.lastInstall;
    // Compares what the program declared after the install with what the catalogue listed at that
    // time.
    const std::optional<std::strong_ordering> declared =
        CompareVersionTexts(record.registryVersion, record.catalogueVersion);
    // All three conditions must hold: the same installer file ignoring ASCII case, the catalogue
    // still listing the recorded version, and a declared version that is strictly older. An
    // unordered declared version gives false.
    return formats::equalsIgnoringAsciiCase(record.file, entry.ExeName) &&
           sameVersion(record.catalogueVersion, entry.LatestVersion) && declared && *declared < 0;
}

} // namespace

std::optional<UpdateOffer> AssessUpdate(const TCatalogEntry& entry, const StoreState& state) {
    const ApplicationState* application = applicationState(state, entry.Name);
    // Held is tested before the version test, so a held application gets its note even when
    // nothing newer is listed.
    if (application != nullptr && application->held) {
        return UpdateOffer{UpdateStatus::Held, "No se buscan actualizaciones de esta aplicación"};
    }
    // With nothing newer and no hold, there is nothing to offer or explain.
    if (!IsActualizable(entry.LatestVersion, entry.CurrentVersion)) {
        return std::nullopt;
    }
    // The precedence is Held, then Skipped, then Unconfirmed, then Available.
    if (application != nullptr && skipsListedVersion(*application, entry)) {
        return UpdateOffer{UpdateStatus::Skipped,
                           "Versión " + entry.LatestVersion +
                               " omitida: no se ofrecerá hasta que el catálogo liste otra"};
    }
    if (application != nullptr && installedWithoutEffect(*application, entry)) {
        const InstallRecord& record = *application->lastInstall;
        return UpdateOffer{UpdateStatus::Unconfirmed, "Quenvo instaló " + record.catalogueVersion +
                                                          "; el programa declara " +
                                                          record.registryVersion};
    }
    return UpdateOffer{UpdateStatus::Available,
                       "Actualización disponible: " + entry.CurrentVersion + " → " +
                           entry.LatestVersion};
}

bool IsCurrentAtCatalogueVersion(const TCatalogEntry& entry, const StoreState& state,
                                 bool placedProgramPresent) {
    // The kind comes from Flag1; a kind that does not parse never counts as current.
    const std::optional<install::InstallKind> kind = install::ParseInstallKind(entry.Flag1);
    if (!kind) {
        return false;
    }
    const ApplicationState* application = applicationState(state, entry.Name);
    // A portable program never consults the installed mark. It needs a last install from the same
    // file at the listed version, plus the caller's word that the placed file still exists.
    if (!install::StartsAProgram(*kind)) {
        const bool placed =
            application != nullptr && application->lastInstall &&
            formats::equalsIgnoringAsciiCase(application->lastInstall->file, entry.ExeName) &&
            sameVersion(application->lastInstall->catalogueVersion, entry.LatestVersion);
        return placed && placedProgramPresent;
    }
    // A setup program or package must first carry the "si" installed mark.
    if (entry.IsInstalled != "si") {
        return false;
    }
    // Current when nothing newer is listed, or when a reinstall would only repeat an install that
    // had no effect.
    return !IsActualizable(entry.LatestVersion, entry.CurrentVersion) ||
           (application != nullptr && installedWithoutEffect(*application, entry));
}

UpdateOffers AssessUpdates(const CatalogTree& tree, const StoreState& state) {
    UpdateOffers offers;
    tree.forEachNode([&](CatalogNode& node) {
        // Level-0 nodes are never assessed, so they never appear in the map.
        if (node.level() == 0) {
            return;
        }
        if (std::optional<UpdateOffer> offer = AssessUpdate(node.Entry, state)) {
            // The key is the node's address, so the map is only valid while the tree keeps these
            // nodes.
            offers.emplace(&node, std::move(*offer));
        }
    });
    return offers;
}

bool IsUpdateAvailable(const UpdateOffers& offers, const CatalogNode& node) {
    const auto found = offers.find(&node);
    // Only Available counts; a missing node or any other status gives false.
    return found != offers.end() && found->second.status == UpdateStatus::Available;
}

std::vector<CatalogNode*> ShownUpdates(const CatalogTree& tree, const UpdateOffers& offers) {
    std::vector<CatalogNode*> shown;
    tree.forEachShownNode([&](CatalogNode& node) {
        // Only level-1 nodes that are shown and have an update available are collected.
        if (node.level() == 1 && IsUpdateAvailable(offers, node)) {
            shown.push_back(&node);
        }
    });
    return shown;
}

int CountShownUpdates(const UpdateOffers& offers) {
    int count = 0;
    for (const auto& [node, offer] : offers) {
        // The map is walked instead of the tree; its unordered iteration does not matter for a
        // count.
        if (offer.status == UpdateStatus::Available && node->level() == 1 &&
            CatalogTree::isShown(*node)) {
            ++count;
        }
    }
    return count;
}

void SelectUpdates(CatalogTree& tree, const UpdateOffers& offers) {
    // Everything is unticked first, so earlier ticks on non-updates do not survive.
    UncheckAll(tree);
    for (CatalogNode* node : ShownUpdates(tree, offers)) {
        SetCheckTracked(tree, *node, CheckState::Checked);
    }
}

int RememberInstallations(StoreState& state, const CatalogTree& tree,
                          const std::vector<RunInstallation>& installed) {
    int remembered = 0;
    for (const RunInstallation& application : installed) {
        const TCatalogEntry* entry = FindInstalledApplication(tree, application);
        // Installations whose application the catalogue no longer lists are neither remembered nor
        // counted.
        if (entry == nullptr) {
            continue;
        }
        // The record is created if it is absent and replaces any earlier last install. It stores
        // the run's file, the catalogue's LatestVersion and the CurrentVersion read back from the
        // registry.
        state.applications[entry->Name].lastInstall = InstallRecord{
            application.file, entry->LatestVersion, entry->CurrentVersion, application.placed};
        ++remembered;
    }
    return remembered;
}

UpdateChoices AvailableChoices(const TCatalogEntry& entry, const StoreState& state) {
    const ApplicationState* application = applicationState(state, entry.Name);
    const bool held = application != nullptr && application->held;
    const bool skipped = application != nullptr && !application->skippedVersion.empty();
    UpdateChoices choices;
    // Skipping is offered only when the application is not held, something newer is listed, and
    // that version is not already skipped.
    choices.skipVersion = !held && IsActualizable(entry.LatestVersion, entry.CurrentVersion) &&
                          !(application != nullptr && skipsListedVersion(*application, entry));
    choices.hold = !held;
    // Resume is offered whenever any skipped version is stored, even one the catalogue no longer
    // lists.
    choices.resume = held || skipped;
    return choices;
}

void ApplyUpdateChoice(StoreState& state, const TCatalogEntry& entry, UpdateChoice choice) {
    // operator[] creates a record when none exists; the check below removes it again if nothing is
    // left in it.
    ApplicationState& application = state.applications[entry.Name];
    switch (choice) {
    case UpdateChoice::SkipVersion:
        application.skippedVersion = entry.LatestVersion;
        break;
    case UpdateChoice::Hold:
        application.held = true;
        break;
    case UpdateChoice::Resume:
        application.held = false;
        application.skippedVersion.clear();
        break;
    }
    if (application.empty()) {
        // After this erase, the `application` reference no longer refers to a live record.
        state.applications.erase(entry.Name);
    }
}

} // namespace quenvo
