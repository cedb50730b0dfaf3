/*
 * Builds the list of offered applications with their installed state from a marked catalogue tree,
 * and renders it two ways. ListApplications reads each offered node's entry, takes its parent's
 * name as the category and asks AssessUpdate about installed ones. ApplicationListJson writes the
 * list as JSON with members in a fixed order. ApplicationListText writes the same list as Spanish
 * lines grouped under category headings.
 */
#include "core/inventory/application_list.h"

#include "core/catalogue/selection_file.h"
#include "core/common/json_text.h"
#include "core/inventory/update_offers.h"

namespace quenvo {

namespace {

void appendMember(std::string& out, std::string_view key, std::string_view value) {
    AppendJsonString(out, key);
    out += ": ";
    AppendJsonString(out, value);
}

// An absent or empty version adds nothing, so the text reads "instalada" with no trailing space.
std::string installedVersionText(const ListedApplication& application) {
    const std::string version = application.installedVersion.value_or("");
    return version.empty() ? std::string() : " " + version;
}

} // namespace

std::vector<ListedApplication> ListApplications(const CatalogTree& tree, const StoreState& state) {
    std::vector<ListedApplication> list;
    for (const CatalogNode* node : OfferedApplications(tree)) {
        const TCatalogEntry& entry = node->Entry;
        ListedApplication application;
        // A node without a parent gets an empty category.
        application.category = node->parent() != nullptr ? node->parent()->Entry.Name : "";
        application.name = entry.Name;
        application.file = entry.ExeName;
        application.latestVersion = entry.LatestVersion;
        // Only the exact mark "si" counts as installed. Any other value leaves the application not
        // installed and without a version.
        if (entry.IsInstalled == "si") {
            application.installedVersion = entry.CurrentVersion;
            // No offer, or an offer with any status other than Available, keeps the application
            // plainly installed.
            const std::optional<UpdateOffer> offer = AssessUpdate(entry, state);
            application.state = offer && offer->status == UpdateStatus::Available
                                    ? InstalledState::UpdateAvailable
                                    : InstalledState::Installed;
        }
        list.push_back(std::move(application));
    }
    return list;
}

std::string InstalledStateName(InstalledState state) {
    switch (state) {
    case InstalledState::NotInstalled:
        return "not installed";
    case InstalledState::Installed:
        return "installed";
    case InstalledState::UpdateAvailable:
        return "update available";
    }
    // Reached only for a value outside the enumeration.
    return "not installed";
}

std::string ApplicationListJson(const std::vector<ListedApplication>& applications,
                                bool lastGoodCatalogue, const report::RunOrigin& origin) {
    std::string out = "{\n  ";
    appendMember(out, "format", kApplicationListFormat);
    // The version is written as a bare number, not a string.
    out += ",\n  \"version\": " + std::to_string(kApplicationListFormatVersion);
    report::AppendRunOriginMembers(out, origin, "  ");
    out += ",\n  \"lastGoodCatalogue\": ";
    out += lastGoodCatalogue ? "true" : "false";
    out += ",\n  \"applications\": [";
    for (std::size_t i = 0; i < applications.size(); ++i) {
        const ListedApplication& application = applications[i];
        // A comma goes before every object but the first, so the array never has a trailing comma.
        out += i == 0 ? "\n    {" : ",\n    {";
        appendMember(out, "category", application.category);
        out += ", ";
        appendMember(out, "name", application.name);
        out += ", ";
        appendMember(out, "file", application.file);
        out += ", ";
        appendMember(out, "latestVersion", application.latestVersion);
        out += ", \"installedVersion\": ";
        // An absent version becomes null, while an installed program without a version stays an
        // empty string.
        if (application.installedVersion) {
            AppendJsonString(out, *application.installedVersion);
        } else {
            out += "null";
        }
        out += ", ";
        appendMember(out, "state", InstalledStateName(application.state));
        out += "}";
    }
    // An empty list closes as "[]" on the same line; otherwise the closing bracket gets its own
    // line.
    out += applications.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string ApplicationListText(const std::vector<ListedApplication>& applications) {
    std::string text;
    const std::string* category = nullptr;
    for (const ListedApplication& application : applications) {
        // A heading is written each time the category differs from the previous application's. A
        // category that comes back later is headed again. Every heading after the first follows a
        // blank line.
        if (category == nullptr || *category != application.category) {
            // The pointer stays valid because the const vector is not changed during the loop.
            category = &application.category;
            text += (text.empty() ? "" : "\n") + application.category + "\n";
        }
        text +=
            "  " + application.name + " (" + application.file + "): " + application.latestVersion;
        switch (application.state) {
        case InstalledState::NotInstalled:
            text += "; no instalada";
            break;
        case InstalledState::Installed:
            text += "; instalada" + installedVersionText(application);
            break;
        case InstalledState::UpdateAvailable:
            text +=
                "; instalada" + installedVersionText(application) + ", actualización disponible";
            break;
        }
        text += "\n";
    }
    return text;
}

} // namespace quenvo
