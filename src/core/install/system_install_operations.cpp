// The machine's own install operations, kept apart from the plan executor so that a
// build without the archive library can still carry out plans with operations of its own.
#include "core/install/archive.h"
#include "core/install/desktop_shortcut.h"
#include "core/install/install_executor.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace quenvo::install {

// Fills each operation with the platform's own. The installer limit is captured by the start
// operation. The desktop-folder function is moved into the shortcut operation and called at every
// shortcut, not once here.
InstallOperations SystemInstallOperations(std::function<std::string()> desktopFolder,
                                          std::chrono::seconds installerLimit) {
    InstallOperations operations;
    operations.createFolder = &platform::createFolder;
    operations.extractArchive =
        [](const std::string& archive,
           const std::string& folder) -> std::optional<std::vector<std::string>> {
        // Only the written paths are kept. A failed extraction gives nothing, which differs from
        // the empty list of an archive without files.
        std::vector<ExtractedFile> written;
        if (!ExtractArchive(archive, folder, &written)) {
            return std::nullopt;
        }
        std::vector<std::string> paths;
        paths.reserve(written.size());
        for (ExtractedFile& file : written) {
            paths.push_back(std::move(file.path));
        }
        return paths;
    };
    operations.extractSetup = &ExtractSetupArchive;
    operations.forceCopyFile = &platform::ForceCopyFile;
    operations.startProgramAndWait = [installerLimit](const std::string& program,
                                                      const std::string& parameters) {
        return platform::startProgramWithin(program, parameters, installerLimit);
    };
    operations.createShortcut = [desktop = std::move(desktopFolder)](const ShortcutRequest& s) {
        // Without a desktop-folder function an empty folder is passed on.
        return CreateDesktopShortcut(desktop ? desktop() : std::string(), s.target, s.name,
                                     s.arguments, s.workingFolder);
    };
    return operations;
}

} // namespace quenvo::install
