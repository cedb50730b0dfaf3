#include "core/install/install_executor.h"

namespace quenvo::install {

std::string ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                               const std::function<void(const std::string&)>& reportResult) {
    const auto finish = [&](const char* status) {
        if (reportResult) {
            reportResult(status);
        }
        return std::string(status);
    };
    if (plan.createFolder) {
        operations.createFolder(*plan.createFolder);
    }
    if (plan.extract && !operations.extractArchive(plan.extract->archive, plan.extract->folder)) {
        return finish(kInstallFailed);
    }
    if (plan.copy && !operations.forceCopyFile(plan.copy->source, plan.copy->target)) {
        return finish(kInstallFailed);
    }
    if (plan.start &&
        !operations.startProgramAndWait(plan.start->program, plan.start->parameters)) {
        return finish(kInstallFailed);
    }
    std::string status = finish(kInstallSucceeded);
    if (plan.shortcut) {
        operations.createShortcut(*plan.shortcut);
    }
    return status;
}

} // namespace quenvo::install
