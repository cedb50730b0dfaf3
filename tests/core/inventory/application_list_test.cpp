// The list of offered applications with their installed state, for a person and as JSON.
#include "core/inventory/application_list.h"
#include "core/inventory/installed_marks.h"
#include "core/inventory/update_offers.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// One catalogue row to build. Its name is also the search key and, with "_setup.exe" appended, the
// installer file the tests expect back.
struct ListedApp {
    std::string Name;
    std::string Latest;
};

// The store's own hidden category, then two of applications, marked against `inventory`.
CatalogTree MarkedCatalogue(const std::vector<TInstalledProgram>& inventory) {
    CatalogTree tree;
    const std::vector<std::pair<std::string, std::vector<ListedApp>>> categories = {
        {"Quenvo", {{"Quenvo", "1.3"}}},
        {"Utilidades", {{"Editor", "3.0"}, {"Compresor", "23.01"}, {"Nuevo", "1.0"}}},
        {"Multimedia", {{"Reproductor", "3.0.20"}, {"Sonido", "2.1"}, {"Visor", "5"}}},
    };
    for (const auto& [name, apps] : categories) {
        // A null parent adds a top-level node, which the list reports as the category of the
        // applications added under it.
        CatalogNode* category = tree.addChild(nullptr);
        category->Entry.Name = name;
        for (const ListedApp& app : apps) {
            TCatalogEntry& entry = tree.addChild(category)->Entry;
            entry.Name = app.Name;
            entry.SearchName = app.Name;
            // ListApplications reports this as the application's file, so "Editor" is checked
            // against "Editor_setup.exe".
            entry.ExeName = app.Name + "_setup.exe";
            entry.LatestVersion = app.Latest;
            // MarkInstalled parses each application's size as an integer and throws on anything
            // else, so every row gets a valid byte count.
            entry.DownloadSizeBytes = "1024";
        }
    }
    // Hiding the first category keeps the store's own "Quenvo" entry out of the list, which is why
    // six applications are expected, not seven.
    tree.setVisible(*tree.topLevel()[0], false);
    tree.expandAll();
    // Each search name is looked for inside the program names with ASCII case ignored: "Editor"
    // matches "Editor de Texto" at 2.9.9, while "Nuevo" matches no row.
    MarkInstalled(tree, inventory, '.');
    return tree;
}

// "Visor" has no version, so it counts as installed with an empty version. "Quenvo" is listed but
// sits in the hidden category.
const std::vector<TInstalledProgram> kListInventory = {
    {"Quenvo", "", "1.2", "", ""},        {"Editor de Texto", "", "2.9.9", "", ""},
    {"Compresor 7", "", "23.01", "", ""}, {"Reproductor", "", "3.0.9", "", ""},
    {"Sonido", "", "2.0", "", ""},        {"Visor", "", "", "", ""},
};

TEST(ApplicationListTest, EveryOfferedApplicationWithItsState) {
    const CatalogTree tree = MarkedCatalogue(kListInventory);
    StoreState state;
    // Sonido's 2.1 is skipped: installed, not offered.
    state.applications["Sonido"].skippedVersion = "2.1";
    const std::vector<ListedApplication> list = ListApplications(tree, state);

    struct Expected {
        const char* category;
        const char* name;
        std::optional<std::string> installed;
        InstalledState state;
    };
    // Rows follow catalogue order. Installed 2.0 against 2.1 would be an update, but the skip
    // above makes Sonido Installed. Visor's empty version gives Installed with "" rather than
    // nullopt.
    const std::vector<Expected> expected = {
        {"Utilidades", "Editor", "2.9.9", InstalledState::UpdateAvailable},
        {"Utilidades", "Compresor", "23.01", InstalledState::Installed},
        {"Utilidades", "Nuevo", std::nullopt, InstalledState::NotInstalled},
        {"Multimedia", "Reproductor", "3.0.9", InstalledState::UpdateAvailable},
        {"Multimedia", "Sonido", "2.0", InstalledState::Installed},
        {"Multimedia", "Visor", "", InstalledState::Installed},
    };
    // ASSERT stops the test here, so the loop never indexes past the shorter list.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].category, expected[i].category) << i;
        EXPECT_EQ(list[i].name, expected[i].name) << i;
        EXPECT_EQ(list[i].file, std::string(expected[i].name) + "_setup.exe") << i;
        // nullopt stands for not installed, as with Nuevo. An empty string means installed with no
        // known version, as with Visor.
        EXPECT_EQ(list[i].installedVersion, expected[i].installed) << list[i].name;
        EXPECT_EQ(list[i].state, expected[i].state) << list[i].name;
    }
    // The latest version comes from the catalogue, not the inventory: Editor is 3.0 although 2.9.9
    // is installed.
    EXPECT_EQ(list[0].latestVersion, "3.0");
}

TEST(ApplicationListTest, TheJsonHasEnglishKeysAndStates) {
    const CatalogTree tree = MarkedCatalogue(kListInventory);
    // The four origin fields come back under the "machine", "time", "storeVersion" and "prefix"
    // keys.
    const report::RunOrigin origin{"pc-07", "2026-12-17T23:59:05Z", "1.2", "/home/ana/.wine"};
    // An empty store state skips nothing, so Sonido's 2.0 against 2.1 shows as "update available"
    // here. The true argument comes back as lastGoodCatalogue.
    const std::string json = ApplicationListJson(ListApplications(tree, {}), true, origin);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The JSON is printed when it fails to parse, so the bad text is visible.
    ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
    EXPECT_EQ(std::string(root["format"].get_string().value()), "quenvo-list");
    EXPECT_EQ(root["version"].get_int64().value(), 1);
    EXPECT_TRUE(root["lastGoodCatalogue"].get_bool().value());
    EXPECT_EQ(std::string(root["machine"].get_string().value()), "pc-07");
    EXPECT_EQ(std::string(root["time"].get_string().value()), "2026-12-17T23:59:05Z");
    EXPECT_EQ(std::string(root["storeVersion"].get_string().value()), "1.2");
    EXPECT_EQ(std::string(root["prefix"].get_string().value()), "/home/ana/.wine");
    simdjson::dom::array applications = root["applications"].get_array().value();
    ASSERT_EQ(applications.size(), 6U);
    std::vector<std::string> states;
    for (simdjson::dom::element application : applications) {
        states.emplace_back(application["state"].get_string().value());
    }
    // States are written as English words, in list order.
    EXPECT_EQ(states,
              (std::vector<std::string>{"update available", "installed", "not installed",
                                        "update available", "update available", "installed"}));
    simdjson::dom::element editor = applications.at(0).value();
    EXPECT_EQ(std::string(editor["category"].get_string().value()), "Utilidades");
    EXPECT_EQ(std::string(editor["name"].get_string().value()), "Editor");
    EXPECT_EQ(std::string(editor["file"].get_string().value()), "Editor_setup.exe");
    EXPECT_EQ(std::string(editor["latestVersion"].get_string().value()), "3.0");
    EXPECT_EQ(std::string(editor["installedVersion"].get_string().value()), "2.9.9");
    // A not-installed application carries installedVersion as a JSON null, not as a missing key or
    // an empty string.
    EXPECT_TRUE(applications.at(2).value()["installedVersion"].is_null());

    // An empty list with a default origin still gives valid JSON, with an empty applications
    // array.
    ASSERT_EQ(parser.parse(ApplicationListJson({}, false, {})).get(root), simdjson::SUCCESS);
    EXPECT_EQ(root["applications"].get_array().value().size(), 0U);
    // Without a prefix (Windows) the key is left out rather than left empty.
    EXPECT_EQ(root["prefix"].error(), simdjson::NO_SUCH_FIELD);
}

// Each category heading is followed by its applications, indented two spaces as "name (file):
// latest; state", with a blank line between categories. Visor's empty version prints just
// "instalada".
TEST(ApplicationListTest, TheTextGroupsByCategoryInSpanish) {
    const CatalogTree tree = MarkedCatalogue(kListInventory);
    const std::string text = ApplicationListText(ListApplications(tree, {}));
    EXPECT_EQ(text, "Utilidades\n"
                    "  Editor (Editor_setup.exe): 3.0; instalada 2.9.9, actualización disponible\n"
                    "  Compresor (Compresor_setup.exe): 23.01; instalada 23.01\n"
                    "  Nuevo (Nuevo_setup.exe): 1.0; no instalada\n"
                    "\n"
                    "Multimedia\n"
                    "  Reproductor (Reproductor_setup.exe): 3.0.20; instalada 3.0.9, "
                    "actualización disponible\n"
                    "  Sonido (Sonido_setup.exe): 2.1; instalada 2.0, actualización disponible\n"
                    "  Visor (Visor_setup.exe): 5; instalada\n");
}

} // namespace
} // namespace quenvo
