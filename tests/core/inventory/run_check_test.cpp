/*
 * Checks that after a run, the succeeded jobs are split by whether the reconciled catalogue marks
 * them installed. Only the missing ones are written to the run log, and the check leaves job
 * statuses as they were. The catalogue is marked first, then CheckRunInstallations reads those
 * marks, then LogRunInstallCheck writes to the current run log.
 */
#include "core/catalogue/catalog_tree.h"
#include "core/inventory/installed_marks.h"
#include "core/inventory/run_check.h"
#include "core/jobs/install_job.h"
#include "core/log/run_log.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

// kind becomes the job's InstallKind.
struct Application {
    std::string name, file, kind, searchName;
};

// The run's jobs against the catalogue as the reconciliation left it: the registry holds
// "Editor 2" and "Visor" but nothing of "Notas".
TEST(RunInstallCheckTest, ASuccessThatTheRegistryDoesNotShowIsLoggedAndKeepsItsStatus) {
    // Notas searches "Notas Pro", which no inventory row contains, so it lands in notFound. Roto
    // failed, and Reloj, with kind "p3", is in neither list.
    const Application applications[] = {
        {"Editor", "EditorSetup.exe", "1", "Editor"},  {"Visor", "Visor.msi", "2", "Visor"},
        {"Notas", "NotasSetup.zip", "4", "Notas Pro"}, {"Reloj", "Reloj.exe", "p3", "Reloj"},
        {"Roto", "RotoSetup.exe", "1", "Roto"},
    };
    CatalogTree tree;
    CatalogNode* category = tree.addChild(nullptr);
    category->Entry.DownloadSizeBytes = "0";
    JobList jobs;
    for (const Application& application : applications) {
        CatalogNode* node = tree.addChild(category);
        node->Entry.Name = application.name;
        node->Entry.ExeName = application.file;
        node->Entry.SearchName = application.searchName;
        node->Entry.DownloadSizeBytes = "1024";
        TInstallJob& job = jobs.append();
        job.SoftwareName = application.name;
        job.FileName = application.file;
        job.InstallKind = application.kind;
        job.Status = application.name == "Roto" ? JobStatus::Failed : JobStatus::Succeeded;
    }
    // "Editor" is found inside "Editor 2", and "Visor" matches itself.
    MarkInstalled(tree, {{"Editor 2", "", "2.0", "", ""}, {"Visor", "", "1.0", "", ""}}, ',');

    const RunInstallCheck check = CheckRunInstallations(tree, SucceededInstallations(jobs));
    EXPECT_EQ(check.found, (std::vector<std::string>{"Editor", "Visor"}));
    EXPECT_EQ(check.notFound, (std::vector<std::string>{"Notas"}));

    const test::Sandbox sandbox;
    // The log must be current before LogRunInstallCheck writes. Its path is read before it is
    // reset to nullptr, so the file can still be read afterwards.
    SetCurrentRunLog(std::make_shared<RunLog>(sandbox.path()));
    const std::string path = CurrentRunLog()->path();
    LogRunInstallCheck(check);
    SetCurrentRunLog(nullptr);
    const std::string log = test::ReadFile(path);
    EXPECT_NE(log.find("Notas: instalada, pero no figura entre los programas instalados"),
              std::string::npos)
        << log;
    // Applications that were found are not logged.
    EXPECT_EQ(log.find("Editor: instalada, pero"), std::string::npos) << log;
    // Index 2 is Notas: reporting it as missing leaves its job status Succeeded.
    EXPECT_EQ(jobs.at(2).Status, JobStatus::Succeeded);
}

} // namespace
} // namespace quenvo
