/*
 * Turns one job's file name, install kind and arguments into an InstallPlan of optional steps,
 * without touching the disk. LastPartStart finds where the last path part begins, so BaseName and
 * WithExeExtension only look at dots in the file's own name. PlanInstall joins paths by plain
 * concatenation, so the folders must already end with their separator.
 */
#include "core/install/install_plan.h"

namespace quenvo::install {

namespace {

// Where the last part of a path begins: after the last backslash, slash or drive colon.
std::size_t LastPartStart(const std::string& path) {
    const auto delimiter = path.find_last_of("\\/:");
    return delimiter == std::string::npos ? 0 : delimiter + 1;
}

} // namespace

std::string BaseName(const std::string& fileName) {
    const std::string part = fileName.substr(LastPartStart(fileName));
    const auto dot = part.rfind('.');
    // Only the last extension is dropped: "tool.portable.zip" gives "tool.portable", and a name
    // without a dot is kept whole.
    return dot == std::string::npos ? part : part.substr(0, dot);
}

std::string WithExeExtension(const std::string& fileName) {
    const auto start = LastPartStart(fileName);
    const auto dot = fileName.rfind('.');
    // A dot before the last part belongs to a folder: "a.b\setup" gives "a.b\setup.exe", not
    // "a.exe"; "setup.zip" gives "setup.exe".
    if (dot == std::string::npos || dot < start) {
        return fileName + ".exe";
    }
    return fileName.substr(0, dot) + ".exe";
}

std::string PackagePath(const InstallFolders& folders, const std::string& fileName) {
    return folders.downloadFolder + fileName;
}

std::string PortableFolder(const InstallFolders& folders, const std::string& fileName) {
    // With portableProgramsFolder "P\" and "app.zip" this gives "P\app\".
    return folders.portableProgramsFolder + BaseName(fileName) + folders.separator;
}

std::string WithoutFinalSeparator(const std::string& folder, char separator) {
    // At most one separator is removed; an empty folder, or one not ending with it, comes back
    // unchanged.
    if (!folder.empty() && folder.back() == separator) {
        return folder.substr(0, folder.size() - 1);
    }
    return folder;
}

std::optional<InstallPlan> PlanInstall(const InstallJobFields& job, const InstallFolders& folders) {
    // An unknown kind yields no plan, so no step runs for that job.
    const std::optional<InstallKind> kind = ParseInstallKind(job.installKind);
    if (!kind) {
        return std::nullopt;
    }
    const std::string package = PackagePath(folders, job.fileName);
    InstallPlan plan;
    plan.package = package;
    switch (*kind) {
    case InstallKind::Setup:
        plan.start = ProgramStart{package, job.installArgs};
        break;
    case InstallKind::WindowsInstaller:
        // The package path is quoted so that spaces in the download folder stay one argument; the
        // fixed switches follow it.
        plan.start = ProgramStart{kMsiexecPath, "/i \"" + package + "\"" + kMsiexecSwitches};
        break;
    case InstallKind::SetupWithoutSwitches:
        plan.start = ProgramStart{package, {}};
        break;
    case InstallKind::ZippedSetup:
        // The archive is unpacked into the download folder, and the setup started from there has
        // the archive's base name with ".exe": "tool.zip" starts the download folder plus
        // "tool.exe".
        plan.extract = ArchiveExtraction{package, folders.downloadFolder};
        plan.start =
            ProgramStart{folders.downloadFolder + WithExeExtension(job.fileName), job.installArgs};
        break;
    case InstallKind::PortableArchive:
    case InstallKind::PortableProgram: {
        const std::string name = BaseName(job.fileName);
        const std::string portable = PortableFolder(folders, job.fileName);
        std::string target;
        // An archive is unpacked into the portable-programs folder, and its program is looked for
        // as "P\app\app.exe". A single program is copied under its own file name into a folder
        // created for it.
        if (*kind == InstallKind::PortableArchive) {
            plan.extract = ArchiveExtraction{package, folders.portableProgramsFolder};
            target = portable + name + ".exe";
        } else {
            plan.createFolder = portable;
            target = portable + job.fileName;
            plan.copy = FileCopy{package, target};
        }
        // Portable kinds get no start step. The shortcut points at the target with no arguments
        // and works in the portable folder, given without its trailing separator.
        plan.shortcut =
            ShortcutRequest{target, name, {}, WithoutFinalSeparator(portable, folders.separator)};
        break;
    }
    }
    return plan;
}

} // namespace quenvo::install
