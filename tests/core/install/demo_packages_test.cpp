#include "core/install/install_executor.h"
#include "support/lnk_reader.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

// The demo's packages, made by its generator, installed one after another into a fake
// prefix as the runner would: every kind succeeds, the portable programs get their
// shortcuts and the setup programs leave their uninstall keys in the registry.
TEST(DemoPackages, InstallIntoAFakePrefix) {
    test::Sandbox sandbox;
    test::ScopedEnv prefix("WINEPREFIX", sandbox.path("prefix"));
    const fs::path generator = fs::path(__FILE__).parent_path() / "../../../demo/make-packages.py";
    const InstallFolders folders{sandbox.path("packages") + "/",
                                 sandbox.path("prefix/drive_c/quenvo_portables") + "/", '/'};
    const std::string desktop = sandbox.path("prefix/drive_c/users/demo/Desktop");
    fs::create_directories(folders.portableProgramsFolder);
    fs::create_directories(desktop);
    ASSERT_TRUE(test::RunAndCapture({"python3", generator.string(), sandbox.path("packages")}));

    std::istringstream manifest(sandbox.read("packages/packages.tsv"));
    std::string line;
    std::vector<std::string> kinds;
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) {
            fields.push_back(field);
        }
        ASSERT_GE(fields.size(), 5U) << line;
        EXPECT_EQ(fs::file_size(folders.downloadFolder + fields[1]), std::stoull(fields[2]));
        const auto plan = PlanInstall({fields[1], fields[3], fields[4]}, folders);
        ASSERT_TRUE(plan) << line;
        EXPECT_EQ(ExecuteInstallPlan(*plan, SystemInstallOperations([&] { return desktop; })),
                  "Exito")
            << line;
        kinds.push_back(fields[3]);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"p1", "p3", "3", "4"}));

    for (const std::string name : {"NotasPortable", "RelojPortable"}) {
        EXPECT_TRUE(
            fs::is_regular_file(folders.portableProgramsFolder + name + "/" + name + ".exe"));
        const auto link = test::ReadLinkWithLnkinfo(desktop + "/" + name + ".lnk");
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(link->localPath, "C:\\quenvo_portables\\" + name + "\\" + name + ".exe");
    }
    const std::string registry = sandbox.read("prefix/system.reg");
    EXPECT_TRUE(registry.starts_with("WINE REGISTRY Version 2\n"));
    EXPECT_NE(registry.find("\"DisplayName\"=\"Calculadora Demo\""), std::string::npos);
    EXPECT_NE(registry.find("\"DisplayName\"=\"Agenda Demo\""), std::string::npos);
}

} // namespace
} // namespace quenvo::install
