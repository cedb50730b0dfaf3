/*
 * Turns the succeeded jobs of a job list into plain RunInstallation records, and maps such a
 * record back to the catalogue entry it was made from by matching its name and file name.
 */
#include "core/inventory/run_installations.h"

#include "core/catalogue/catalog_tree.h"
#include "core/jobs/install_job.h"

namespace quenvo {

std::vector<RunInstallation> SucceededInstallations(const JobList& jobs) {
    std::vector<RunInstallation> installed;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const TInstallJob& job = jobs.at(i);
        // Jobs with any other status are dropped; the rest keep list order.
        if (job.Status == JobStatus::Succeeded) {
            installed.push_back({job.SoftwareName, job.FileName, job.InstallKind, job.Placed});
        }
    }
    return installed;
}

const TCatalogEntry* FindInstalledApplication(const CatalogTree& tree,
                                              const RunInstallation& installed) {
    const TCatalogEntry* application = nullptr;
    tree.forEachNode([&](CatalogNode& node) {
        // Only level-1 nodes are matched. The null test keeps the first match when two nodes share
        // a name and file name, though the walk still visits every node.
        if (application == nullptr && node.level() == 1 && node.Entry.Name == installed.name &&
            node.Entry.ExeName == installed.file) {
            application = &node.Entry;
        }
    });
    return application;
}

} // namespace quenvo
