// What an unattended run did, as deployment tools read it: one entry per application and
// the run's overall outcome, written as JSON with English keys ("quenvo-report", version 1),
// and the exit code that sums it up.
#pragma once

#include "core/common/placed_files.h"
#include "core/report/run_origin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::report {

inline constexpr const char* kRunReportFormat = "quenvo-report";
inline constexpr int kRunReportFormatVersion = 1;

// Downloaded: the file is in a mirror, verified (the mirror command installs nothing).
// WouldInstall: a dry run would install it (nothing was downloaded or started).
// Uninstalled: removed, and its uninstall entry (or the files placed) gone. NotInstalled: there
// was nothing to remove. WouldUninstall: a dry run would remove it. Excluded: the
// administrator's policy keeps it from being installed or updated.
enum class Outcome {
    Installed,
    Failed,
    UpToDate,
    Skipped,
    Downloaded,
    WouldInstall,
    Uninstalled,
    NotInstalled,
    WouldUninstall,
    Excluded,
};

struct ApplicationReport {
    std::string name;
    // The catalogue's file name, which identifies the application in a selection.
    std::string file;
    // The catalogue's installation kind ("1" … "4").
    std::string kind;
    Outcome outcome = Outcome::Skipped;
    // The installer's last exit code, when a program ran.
    std::optional<std::uint32_t> exitCode;
    bool restartNeeded = false;
    // The installer was still running at its time limit and was ended.
    bool timedOut = false;
    // Bytes of the downloaded file.
    std::int64_t bytes = 0;
    // The file matched the SHA-256 list.
    bool verified = false;
    double downloadSeconds = 0;
    double installSeconds = 0;
    // Why it failed or was skipped, in the interface's language; empty on a plain success.
    std::string message;
    // For a portable program installed: what the store wrote. Kept in the state file, not
    // written to the report.
    PlacedFiles placed;
    // Where the file came from: "mirror", "origin" (the catalogue's address), or empty when
    // nothing was downloaded.
    std::string source;
    // Why a mirror that was given did not serve the file; empty otherwise.
    std::string mirrorNote;
};

struct RunReport {
    // Whose run it was.
    RunOrigin origin;
    // "install", "upgrade", "download" or "uninstall".
    std::string command;
    // The catalogue could not be fetched or was refused, and the last good one was used.
    bool lastGoodCatalogue = false;
    // The run stopped before its applications, with this exit code (a bad selection, no
    // catalogue, another run, a machine it must not touch); `message` says why.
    std::optional<int> stoppedWith;
    // Why the run stopped, in Spanish; empty otherwise.
    std::string message;
    // Nothing was downloaded, started or changed: the outcomes say what a run would do.
    bool dryRun = false;
    // The machine waited for a restart when the run began.
    bool restartPendingBefore = false;
    std::vector<ApplicationReport> applications;
};

// The code the run stopped with, when it stopped early; else 0 when everything is done (or,
// in a dry run, would be), 3010 when it is and a restart is needed, 1 when an application
// failed (1 wins over 3010).
int RunExitCode(const RunReport& run);

// "done", "done-restart-needed" or "failed", following RunExitCode.
std::string OverallOutcome(const RunReport& run);

std::string OutcomeName(Outcome outcome);

// The report as JSON: {"format": "quenvo-report", "version": 1, "machine", "time",
// "storeVersion", "prefix" (where there is one), "command", "dryRun", "outcome",
// "exitCode", "lastGoodCatalogue", "restartPendingBefore", "message", "applications": [...]}.
std::string RunReportJson(const RunReport& run);

} // namespace quenvo::report
