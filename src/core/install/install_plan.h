// What the installation runner does with one downloaded job: the derived paths and the
// steps of each installer kind, as data that a runner carries out.
#pragma once

#include "core/install/install_kind.h"

#include <optional>
#include <string>

namespace quenvo::install {

// The Windows Installer, started for packages of kind "2".
inline constexpr const char* kMsiexecPath = "C:\\Windows\\System32\\msiexec.exe";
inline constexpr const char* kMsiexecSwitches =
    " /qn /norestart REBOOT=ReallySuppress ALLUSERS=1 CREATEDESKTOPLINK=1";

// The store's two folders, both ending with `separator`.
struct InstallFolders {
    std::string downloadFolder;
    std::string portableProgramsFolder;
    char separator = '\\';
};

// The job fields that the runner reads.
struct InstallJobFields {
    std::string fileName;
    std::string installKind;
    std::string installArgs;
};

// The file name without its folder part and without its last extension: the text after
// the last backslash, slash or drive colon, up to the last dot of that text.
std::string BaseName(const std::string& fileName);
// `fileName` with the extension of its last part replaced by ".exe", or ".exe" appended.
std::string WithExeExtension(const std::string& fileName);
// The downloaded file: the download folder followed by the file name.
std::string PackagePath(const InstallFolders& folders, const std::string& fileName);
// The portable-programs folder, the base name and a separator.
std::string PortableFolder(const InstallFolders& folders, const std::string& fileName);
// A folder path without its final separator.
std::string WithoutFinalSeparator(const std::string& folder, char separator);

struct ProgramStart {
    std::string program;
    std::string parameters;
};
struct ArchiveExtraction {
    std::string archive;
    std::string folder;
};
struct FileCopy {
    std::string source;
    std::string target;
};
struct ShortcutRequest {
    std::string target;
    std::string name;
    std::string arguments;
    std::string workingFolder;
};

// The steps of one job, carried out in the order of the members: create the folder,
// extract, copy, start the program; a failed extraction, copy or start fails the job and
// ends it. Otherwise the job succeeds, and only then the shortcut is made.
struct InstallPlan {
    // The downloaded file that the steps use (started, extracted, copied or handed to
    // msiexec).
    std::string package;
    std::optional<std::string> createFolder;
    std::optional<ArchiveExtraction> extract;
    std::optional<FileCopy> copy;
    std::optional<ProgramStart> start;
    std::optional<ShortcutRequest> shortcut;
};

// The plan for a job, or nothing when ParseInstallKind does not know its kind (the job is
// skipped).
std::optional<InstallPlan> PlanInstall(const InstallJobFields& job, const InstallFolders& folders);

} // namespace quenvo::install
