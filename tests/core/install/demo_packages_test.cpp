/*
 * Builds a prefix, the packages and the catalogue with the demo's own scripts, then walks the
 * loaded catalogue tree once, planning and executing each installable entry with the system
 * operations. During the walk it checks each package's size and collects each entry's kind, and
 * the search name of each setup entry. After the walk it checks those kinds, the portable programs
 * and their shortcuts, and the registry file the prefix holds.
 */
#include "core/catalogue/catalogue_loader.h"
#include "core/install/install_executor.h"
#include "support/job_status_print.h"
#include "support/lnk_reader.h"
#include "support/run_capture.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

// The demo as the store meets it: its packages and its catalogue made by the demo's own
// generators, every application installed one after another into a fake prefix as the
// runner does. Every kind succeeds, the portable programs get their shortcuts and the
// setup programs leave uninstall keys named by the catalogue's search names.
TEST(DemoPackages, EveryApplicationOfTheDemoCatalogueInstalls) {
    test::Sandbox sandbox;
    test::ScopedEnv prefix("WINEPREFIX", sandbox.path("prefix"));
    const fs::path demo = fs::path(QUENVO_SOURCE_DIR) / "demo";
    const InstallFolders folders{sandbox.path("www/packages") + "/",
                                 sandbox.path("prefix/drive_c/quenvo_portables") + "/", '/'};
    const std::string desktop = sandbox.path("prefix/drive_c/users/demo/Desktop");
    ASSERT_TRUE(
        test::RunAndCapture({"bash", (demo / "make-prefix.sh").string(), sandbox.path("prefix")}));
    fs::create_directories(folders.portableProgramsFolder);
    ASSERT_TRUE(test::RunAndCapture(
        {"python3", (demo / "make-packages.py").string(), sandbox.path("www/packages")}));
    ASSERT_TRUE(test::RunAndCapture({"python3", (demo / "make-catalog.py").string(),
                                     "https://127.0.0.1:1/", sandbox.path("www/bdzal12.json")}));

    CatalogTree tree;
    CatalogueWalkState walk;
    LoadCatalogue(tree, walk, sandbox.path("www/bdzal12.json"));
    std::vector<std::string> kinds;
    std::vector<std::string> searchNames;
    tree.forEachNode([&](CatalogNode& node) {
        const TCatalogEntry& app = node.Entry;
        // The root node, and any node whose Flag1 is not an install kind, is passed over, so only
        // installable entries are counted.
        if (node.parent() == nullptr || !IsInstallKind(app.Flag1)) {
            return;
        }
        const std::string package = folders.downloadFolder + app.ExeName;
        // The catalogue keeps the size as text, so the file's size is compared as a decimal
        // string.
        EXPECT_EQ(std::to_string(fs::file_size(package)), app.DownloadSizeBytes) << app.Name;
        const auto plan = PlanInstall({app.ExeName, app.Flag1, app.Flag2}, folders);
        ASSERT_TRUE(plan);
        EXPECT_EQ(
            ExecuteInstallPlan(*plan, SystemInstallOperations([&] { return desktop; })).status,
            JobStatus::Succeeded)
            << app.Name;
        kinds.push_back(app.Flag1);
        // Search names are gathered only for kinds 3 and 4; they are looked up in the registry
        // after the walk.
        if (app.Flag1 == "3" || app.Flag1 == "4") {
            searchNames.push_back(app.SearchName);
        }
    });
    // Sorting takes away the order of the tree walk; the two p3 entries mean two portable programs
    // of that kind.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"3", "4", "p1", "p3", "p3"}));

    for (const std::string name : {"NotasPortable", "RelojPortable", "CalcPortable"}) {
        EXPECT_TRUE(
            fs::is_regular_file(folders.portableProgramsFolder + name + "/" + name + ".exe"));
        const auto link = test::ReadLinkWithLnkinfo(desktop + "/" + name + ".lnk");
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\" + name + "\\" + name + ".exe");
    }
    // The header check confirms that the file is still a registry file of that format, and each
    // collected search name must then appear as a DisplayName value in it.
    const std::string registry = sandbox.read("prefix/system.reg");
    EXPECT_TRUE(registry.starts_with("WINE REGISTRY Version 2\n"));
    ASSERT_EQ(searchNames.size(), 2U);
    for (const auto& searchName : searchNames) {
        EXPECT_NE(registry.find("\"DisplayName\"=\"" + searchName + "\""), std::string::npos)
            << searchName;
    }
}

} // namespace
} // namespace quenvo::install
