// Carrying out one job's install plan. Runs on the installation runner's thread; the
// operations and the result callback are called on that thread too (a GUI runner hands
// the status change to its GUI thread from inside the callback).
#pragma once

#include "core/common/placed_files.h"
#include "core/install/extracted_setup.h"
#include "core/install/install_plan.h"
#include "core/install/verified_use.h"
#include "core/jobs/job_status.h"
#include "platform/process.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::install {

// The machine operations a plan needs; tests give fakes or the real ones with a sandbox.
struct InstallOperations {
    std::function<bool(const std::string& folder)> createFolder;
    // The files written, or nothing when the extraction failed.
    std::function<std::optional<std::vector<std::string>>(const std::string& archive,
                                                          const std::string& folder)>
        extractArchive;
    std::function<bool(const std::string& source, const std::string& target)> forceCopyFile;
    // How the program ended: its exit code, nothing when it cannot be started, or stopped at
    // the installer's time limit.
    std::function<platform::ProgramEnd(const std::string& program, const std::string& parameters)>
        startProgramAndWait;
    // The link saved, or nothing when none could be.
    std::function<std::optional<std::string>(const ShortcutRequest& shortcut)> createShortcut;
    // Just before the plan's package is used: a hold on it after a fresh check of its sum
    // (UseVerified), or nothing when it changed since its download; the hold lasts until
    // the program has ended or the extraction or copy is done. Empty: no check.
    std::function<std::unique_ptr<VerifiedUse>(const std::string& package)> useVerified;
    // Kind "4": takes the archive's files out into a new private folder inside `folder`
    // (ExtractSetupArchive), or nothing when it cannot. Every file it lists is then held,
    // and checked against the hash it was written with, until the setup program has ended.
    std::function<std::optional<ExtractedSetup>(const std::string& archive,
                                                const std::string& folder)>
        extractSetup;
};

// How one job's installation ended.
struct InstallResult {
    // Succeeded or Failed.
    JobStatus status = JobStatus::Failed;
    // What the job's tooltip adds: the exit code's meaning, a restart needed, a program
    // that could not be started; empty for a plain success.
    std::string note;
    bool restartPending = false;
    // The started program's command line and its last exit code, when a program ran.
    std::string commandLine;
    std::optional<std::uint32_t> exitCode;
    // Starts of the program: more than one when another installation was in progress.
    int starts = 0;
    // The program was still running at the time limit and was ended, with all it started.
    bool timedOut = false;
    // A portable program that succeeded: what the store wrote for it.
    PlacedFiles placed;
};

// How long a setup program may run before it is ended, unless told otherwise.
inline constexpr std::chrono::seconds kDefaultInstallerLimit{3600};

// The note of an installation ended at its time limit.
std::string TimedOutNote(std::chrono::seconds limit);

// A setup program that ends with 1618 (another installation is in progress) is started
// again after `busyWait`, up to `maxStarts` starts in all.
struct BusyRetry {
    std::chrono::milliseconds busyWait{30000};
    int maxStarts = 3;
    // Pauses the installing thread; sleeps when empty.
    std::function<void(std::chrono::milliseconds)> wait;
};

// The machine's own operations. Shortcuts go into the folder that `desktopFolder` names
// when the shortcut is made (the empty text: no shortcut). A setup program is ended, with
// every process it started, after `installerLimit` (zero: never).
InstallOperations
SystemInstallOperations(std::function<std::string()> desktopFolder,
                        std::chrono::seconds installerLimit = kDefaultInstallerLimit);

// `plan` with every use of the file `package` pointed at `path` instead.
void UsePackageAt(InstallPlan& plan, const std::string& package, const std::string& path);

// Carries out `plan` and returns how it ended. An archive that holds a setup program (kind
// "4") is extracted into a private folder of its own, from which the program starts; a file
// of it changed between its extraction and its hold fails with
// kChangedAfterCheckNote, and nothing starts. A started program's exit code decides its
// status (0 and 1707 succeed; 3010 and 1641 succeed with a restart pending; 1618 starts it
// again as `busy` says; anything else fails); one ended at its time limit fails with
// TimedOutNote. A portable program's shortcut is made only
// after `reportResult` has been given the success; the shortcut does not change it. The
// result of creating the folder is not looked at.
InstallResult ExecuteInstallPlan(const InstallPlan& plan, const InstallOperations& operations,
                                 const std::function<void(const InstallResult&)>& reportResult = {},
                                 const BusyRetry& busy = {});

} // namespace quenvo::install
