// The machine's own uninstall operations, apart from the run so that tests can give theirs.
#include "core/install/install_plan.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/formats/ascii_text.h"
#include "platform/registry.h"
#include "platform/wine_prefix.h"

namespace quenvo::uninstall {

UninstallOperations SystemUninstallOperations(std::chrono::seconds limit) {
    UninstallOperations operations;
    operations.startAndWaitForAll = [limit](const std::string& program,
                                            const std::string& parameters) {
        const std::string located = ProgramInSystemFolder(program);
        // The Windows Installer is started by its Windows path, as installations start it.
        const std::string host = formats::equalsIgnoringAsciiCase(located, install::kMsiexecPath)
                                     ? std::string(install::kMsiexecPath)
                                     : platform::hostPathForWindowsPath(located);
        if (host.empty()) {
            return platform::ProgramEnd();
        }
        return platform::startProgramWithin(host, parameters, limit,
                                            platform::WaitFor::AllProcesses);
    };
    operations.stillListed = [](const UninstallEntry& entry) {
        const auto registry = platform::createRegistryReader();
        return ListsEntry(ScanAllUninstallEntries(*registry), entry);
    };
    return operations;
}

} // namespace quenvo::uninstall
