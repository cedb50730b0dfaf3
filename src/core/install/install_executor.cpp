#include "core/install/install_executor.h"

#include "core/jobs/install_job.h"

namespace quenvo::install {

std::string ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                               const std::function<void(const std::string&)>& reportResult) {
    const auto finish = [&](std::string_view word) {
        std::string status(word);
        if (reportResult) {
            reportResult(status);
        }
        return status;
    };
    if (plan.createFolder) {
        operations.createFolder(*plan.createFolder);
    }
    if (plan.extract && !operations.extractArchive(plan.extract->archive, plan.extract->folder)) {
        return finish(kStatusError);
    }
    if (plan.copy && !operations.forceCopyFile(plan.copy->source, plan.copy->target)) {
        return finish(kStatusError);
    }
    if (plan.start &&
        !operations.startProgramAndWait(plan.start->program, plan.start->parameters)) {
        return finish(kStatusError);
    }
    std::string status = finish(kStatusSuccess);
    if (plan.shortcut) {
        operations.createShortcut(*plan.shortcut);
    }
    return status;
}

} // namespace quenvo::install
