#include "core/install/install_executor.h"

#include "core/install/archive.h"
#include "core/install/desktop_shortcut.h"
#include "core/install/file_copy.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace quenvo::install {

InstallOperations SystemInstallOperations(std::function<std::string()> desktopFolder) {
    InstallOperations operations;
    operations.createFolder = &platform::createFolder;
    operations.extractArchive = &ExtractArchive;
    operations.forceCopyFile = &ForceCopyFile;
    operations.startProgramAndWait = &platform::startProgramAndWait;
    operations.createShortcut = [desktop = std::move(desktopFolder)](const ShortcutRequest& s) {
        CreateDesktopShortcut(desktop ? desktop() : std::string(), s.target, s.name, s.arguments,
                              s.workingFolder);
    };
    return operations;
}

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
