/*
 * Sorts a run's installations into those the catalogue marks installed and those it does not, then
 * writes both lists to the run log. The check only reads each catalogue entry's IsInstalled mark,
 * so it gives a meaningful answer only after that mark has been brought up to date.
 */
#include "core/inventory/run_check.h"

#include "core/catalogue/catalog_tree.h"
#include "core/install/install_kind.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"

namespace quenvo {

RunInstallCheck CheckRunInstallations(const CatalogTree& tree,
                                      const std::vector<RunInstallation>& installed) {
    RunInstallCheck check;
    for (const RunInstallation& application : installed) {
        const std::optional<install::InstallKind> kind =
            install::ParseInstallKind(application.kind);
        // A kind that does not parse is skipped like a portable one, so it lands in neither list.
        if (!kind || !install::StartsAProgram(*kind)) {
            continue;
        }
        const TCatalogEntry* entry = FindInstalledApplication(tree, application);
        // An application the catalogue no longer lists counts as not found, like an unmarked one;
        // only the exact text "si" marks it.
        const bool marked = entry != nullptr && entry->IsInstalled == "si";
        (marked ? check.found : check.notFound).push_back(application.name);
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
