#include "core/inventory/run_check.h"

#include "core/catalogue/catalog_tree.h"
#include "core/install/install_kind.h"
#include "core/jobs/install_job.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"

namespace quenvo {

const TCatalogEntry* FindJobApplication(const CatalogTree& tree, const TInstallJob& job) {
    const TCatalogEntry* application = nullptr;
    tree.forEachNode([&](CatalogNode& node) {
        if (application == nullptr && node.level() == 1 && node.Entry.Name == job.SoftwareName &&
            node.Entry.ExeName == job.FileName) {
            application = &node.Entry;
        }
    });
    return application;
}

RunInstallCheck CheckRunInstallations(const CatalogTree& tree, const JobList& jobs) {
    RunInstallCheck check;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const TInstallJob& job = jobs.at(i);
        const std::optional<install::InstallKind> kind = install::ParseInstallKind(job.InstallKind);
        const bool startsAProgram = kind && install::StartsAProgram(*kind);
        if (job.Status != JobStatus::Succeeded || !startsAProgram) {
            continue;
        }
        const TCatalogEntry* application = FindJobApplication(tree, job);
        const bool installed = application != nullptr && application->IsInstalled == "si";
        (installed ? check.found : check.notFound).push_back(job.SoftwareName);
    }
    return check;
}

void LogRunInstallCheck(const RunInstallCheck& check) {
    LogLine(ReconciliationLine(check.found, check.notFound));
    for (const std::string& name : check.notFound) {
        LogLine(InstalledButNotFoundLine(name));
    }
}

} // namespace quenvo
