// The catalogue's offered applications with their installed state, as the console program
// lists them for a person and, as JSON with English keys ("quenvo-list", version 1), for
// deployment tools. Read from a tree that MarkInstalled has marked.
#pragma once

#include "core/catalogue/catalog_tree.h"
#include "core/report/run_origin.h"
#include "core/state/store_state.h"

#include <optional>
#include <string>
#include <vector>

namespace quenvo {

inline constexpr const char* kApplicationListFormat = "quenvo-list";
inline constexpr int kApplicationListFormatVersion = 1;

enum class InstalledState { NotInstalled, Installed, UpdateAvailable };

struct ListedApplication {
    std::string category;
    std::string name;
    std::string file;
    std::string latestVersion;
    // The version the installed program declares; nothing when it is not installed (an
    // installed program that declares none has an empty one).
    std::optional<std::string> installedVersion;
    InstalledState state = InstalledState::NotInstalled;
};

// Every offered application (OfferedApplications) in tree order. An installed one whose
// update the store would offer (AssessUpdate: newer in the catalogue, neither skipped, held,
// nor installed already without effect) is "update available".
std::vector<ListedApplication> ListApplications(const CatalogTree& tree, const StoreState& state);

// "not installed", "installed", "update available".
std::string InstalledStateName(InstalledState state);

// {"format": "quenvo-list", "version": 1, "machine", "time", "storeVersion", "prefix" (where
// there is one), "lastGoodCatalogue": false, "applications": [{"category", "name", "file",
// "latestVersion", "installedVersion", "state"}]}.
// `lastGoodCatalogue`: the catalogue could not be fetched and the last good one was listed.
std::string ApplicationListJson(const std::vector<ListedApplication>& applications,
                                bool lastGoodCatalogue, const report::RunOrigin& origin);

// The list for a person, in Spanish: a line per category, then one per application with its
// file, the catalogue's version and what is installed.
std::string ApplicationListText(const std::vector<ListedApplication>& applications);

} // namespace quenvo
