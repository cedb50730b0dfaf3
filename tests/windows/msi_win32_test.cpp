// Kind "2" end to end: a Windows Installer package built by the test script is handed to
// the real msiexec with the store's quiet switches, from a download folder with blanks
// in its path, and the inventory then finds the program with its version.
#include "core/install/install_executor.h"
#include "core/install/install_plan.h"
#include "core/inventory/uninstall_scan.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/job_status_print.h"
#include "win_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace quenvo {
namespace {

TEST(MsiWin32Test, TheWindowsInstallerInstallsAndTheInventoryFindsIt) {
    // QUENVO_WIN_MSI: the package's file name inside "<artifacts>dl dir\".
    const std::string fileName = test::Environment(L"QUENVO_WIN_MSI");
    if (fileName.empty() || test::ArtifactsFolder().empty()) {
        GTEST_SKIP() << "QUENVO_WIN_MSI is not set";
    }
    const install::InstallFolders folders{test::ArtifactsFolder() + "dl dir\\",
                                          test::ArtifactsFolder() + "portables\\", '\\'};
    const auto plan = install::PlanInstall({fileName, "2", "/ignored"}, folders);
    ASSERT_TRUE(plan && plan->start);
    EXPECT_EQ(plan->start->program, "C:\\Windows\\System32\\msiexec.exe");

    std::optional<int> exitCode;
    install::InstallOperations operations;
    operations.startProgramAndWait = [&exitCode](const std::string& program,
                                                 const std::string& parameters) {
        exitCode = platform::startProgramAndWait(program, parameters);
        return exitCode;
    };
    EXPECT_EQ(install::ExecuteInstallPlan(*plan, operations).status, JobStatus::Succeeded);
    EXPECT_EQ(exitCode, 0);

    std::vector<TInstalledProgram> rows;
    const auto registry = platform::createRegistryReader();
    BuildInventory(rows, *registry, NameLessIgnoringAsciiCase);
    int found = 0;
    for (const TInstalledProgram& row : rows) {
        if (row.Name == "Quenvo Prueba MSI") {
            ++found;
            EXPECT_EQ(row.Version, "1.2.3");
            EXPECT_EQ(row.Publisher, "Lumbrix");
        }
    }
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace quenvo
