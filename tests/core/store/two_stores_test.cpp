// Two stores over two folders, side by side in one process, as two programs on two machines
// would be: each fetches, keeps, reads, marks and remembers its own, and neither sees what
// the other holds.
#include "core/jobs/install_job.h"
#include "core/store/store.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "support/download_server.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// A catalogue with the store's own category and one application, as the publisher writes it.
std::string CatalogueWith(const std::string& name, const std::string& latest) {
    const std::string values[12] = {
        name, name + ".exe", "", latest, "d", "2048", "http://127.0.0.1/x", "1", "", "", "", ""};
    std::string application = "{";
    for (int i = 0; i < 12; ++i) {
        application += "\"v" + std::to_string(i + 1) + "\":\"" + values[i] + "\",";
    }
    application += "\"v13\":\"1\"}";
    return "{\"Quenvo\":{},\"Apps\":{\"" + name + "\":" + application + "}}";
}

// A machine's registry with one program registered for uninstallation.
std::string RegistryWith(const std::string& name, const std::string& version) {
    return "WINE REGISTRY Version 2\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\p]\n"
           "\"DisplayName\"=\"" +
           name + "\"\n\"DisplayVersion\"=\"" + version + "\"\n";
}

std::vector<std::string> ApplicationNames(const CatalogTree& tree) {
    std::vector<std::string> names;
    tree.forEachNode([&names](CatalogNode& node) {
        if (node.level() == 1) {
            names.push_back(node.Entry.Name);
        }
    });
    return names;
}

const CatalogNode& OnlyApplication(const CatalogTree& tree) {
    return *tree.topLevel().at(1)->children().at(0);
}

// On Linux the managed machine is the Wine prefix that WINEPREFIX names, so each sandbox is
// a machine of its own; on Windows both stores manage the one machine that runs the test.
bool PrefixIsTheMachine() {
    return platform::pathSeparator() == '/';
}

// What a store knows after the start of its program on the machine of `sandbox`.
void Open(Store& store, const test::Sandbox& sandbox) {
    store.fetch();
    store.load();
    const test::ScopedEnv prefix("WINEPREFIX", sandbox.path("prefix"));
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    store.scanInventory(*registry, NameLessIgnoringAsciiCase);
    store.markInstalled('.');
    store.reviewUpdates({});
}

TEST(TwoStoresTest, NeitherSeesTheOthersState) {
    const test::Sandbox first;
    const test::Sandbox second;
    test::DownloadServer server;
    server.setFile("first.json", CatalogueWith("Editor", "2.0"));
    server.setFile("second.json", CatalogueWith("Visor", "5.0"));
    first.write("prefix/system.reg", RegistryWith("Editor", "1.0"));
    second.write("prefix/system.reg", RegistryWith("Visor", "5.0"));
    std::vector<std::string> firstNotices;
    std::vector<std::string> secondNotices;
    Store one(FolderStorePlace(server.url("/file/first.json"),
                               first.path() + platform::pathSeparator(),
                               first.path("data/state.json")),
              [&firstNotices](const std::string& text) { firstNotices.push_back(text); });
    Store other(FolderStorePlace(server.url("/file/second.json"),
                                 second.path() + platform::pathSeparator(),
                                 second.path("data/state.json")),
                [&secondNotices](const std::string& text) { secondNotices.push_back(text); });
    fs::create_directories(first.path("data"));
    fs::create_directories(second.path("data"));

    Open(one, first);
    Open(other, second);

    // Each keeps its own catalogue in its own folder and shows only that one.
    EXPECT_EQ(test::ReadFile(first.path("bdzal12.json")), CatalogueWith("Editor", "2.0"));
    EXPECT_EQ(test::ReadFile(second.path("bdzal12.json")), CatalogueWith("Visor", "5.0"));
    EXPECT_EQ(ApplicationNames(one.catalogue()), std::vector<std::string>{"Editor"});
    EXPECT_EQ(ApplicationNames(other.catalogue()), std::vector<std::string>{"Visor"});
    // Each read its own machine's inventory and marked its catalogue against it alone.
    if (PrefixIsTheMachine()) {
        ASSERT_EQ(one.inventory().size(), 1u);
        EXPECT_EQ(one.inventory()[0].Name, "Editor");
        ASSERT_EQ(other.inventory().size(), 1u);
        EXPECT_EQ(other.inventory()[0].Name, "Visor");
        EXPECT_EQ(OnlyApplication(one.catalogue()).Entry.Installed, "si (1.0)");
        EXPECT_EQ(OnlyApplication(other.catalogue()).Entry.Installed, "si (5.0)");
        // Only the first has an update to offer.
        EXPECT_TRUE(IsUpdateAvailable(one.offers(), OnlyApplication(one.catalogue())));
        EXPECT_FALSE(IsUpdateAvailable(other.offers(), OnlyApplication(other.catalogue())));
    }

    // A choice made in the first is remembered in its state file alone.
    one.changeUpdateChoice(OnlyApplication(one.catalogue()).Entry, UpdateChoice::Hold);
    EXPECT_TRUE(fs::exists(first.path("data/state.json")));
    EXPECT_FALSE(fs::exists(second.path("data/state.json")));
    EXPECT_TRUE(one.readState().applications.at("Editor").held);
    EXPECT_TRUE(other.readState().applications.empty());
    EXPECT_FALSE(IsUpdateAvailable(one.offers(), OnlyApplication(one.catalogue())));

    // A run's counters are the store's own.
    one.counters().TotalDownloads = 3;
    one.counters().InstallCount = 1;
    EXPECT_EQ(other.counters().TotalDownloads, 0);
    EXPECT_EQ(other.counters().InstallCount, 0);

    // Loading one store again changes nothing in the other.
    const std::string marked = OnlyApplication(other.catalogue()).Entry.Installed;
    one.load();
    EXPECT_EQ(ApplicationNames(other.catalogue()), std::vector<std::string>{"Visor"});
    EXPECT_EQ(OnlyApplication(other.catalogue()).Entry.Installed, marked);
    EXPECT_TRUE(firstNotices.empty());
    EXPECT_TRUE(secondNotices.empty());
}

} // namespace
} // namespace quenvo
