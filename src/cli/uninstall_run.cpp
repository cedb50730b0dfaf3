/*
 * Turns catalogue applications into removal targets and carries out each target's removal,
 * producing one report per target. CatalogueTargets decides for each application whether it is
 * portable, reading its placed files from the state file, or registered, matching it to an
 * uninstall entry. RunUninstalls then sends each target to removePortable or removeRegistered,
 * which either remove it or, in a dry run, only describe what they would do. After a real removal,
 * RunUninstalls writes a log line and tells the store to forget a removed catalogue application.
 */
#include "cli/uninstall_run.h"

#include "cli/output.h"
#include "core/install/install_kind.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/uninstall/application_entry.h"
#include "core/uninstall/portable_removal.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/formats/ascii_text.h"
#include "platform/formats/command_line.h"

#include <algorithm>

namespace quenvo::cli {

namespace {

using report::ApplicationReport;
using report::Outcome;

// Copies the target's name, file and kind into a fresh report; every outcome in this file starts
// from it.
ApplicationReport reportOf(const UninstallTarget& target, Outcome outcome, std::string message) {
    ApplicationReport application;
    application.name = target.name;
    application.file = target.file;
    application.kind = target.kind;
    application.outcome = outcome;
    application.message = std::move(message);
    return application;
}

ApplicationReport reportOfResult(const UninstallTarget& target,
                                 const uninstall::UninstallResult& result) {
    // Any status besides Uninstalled and NotInstalled counts as a failure; the exit code, pending
    // restart and timeout are copied over whatever the outcome.
    Outcome outcome = Outcome::Failed;
    if (result.status == uninstall::UninstallStatus::Uninstalled) {
        outcome = Outcome::Uninstalled;
    } else if (result.status == uninstall::UninstallStatus::NotInstalled) {
        outcome = Outcome::NotInstalled;
    }
    ApplicationReport application = reportOf(target, outcome, result.note);
    application.exitCode = result.exitCode;
    application.restartNeeded = result.restartPending;
    application.timedOut = result.timedOut;
    return application;
}

// Words for the outcome column of the log line; any other outcome, such as Failed, is written as
// "ERROR".
std::string resultWords(Outcome outcome) {
    switch (outcome) {
    case Outcome::Uninstalled:
        return "desinstalada";
    case Outcome::NotInstalled:
        return "no instalada";
    case Outcome::WouldUninstall:
        return "se desinstalaría";
    default:
        return "ERROR";
    }
}

ApplicationReport removePortable(const UninstallTarget& target, bool dryRun) {
    // A target with no record of placed files, or whose recorded files are none of them there,
    // counts as not installed rather than failed.
    if (!target.placed || !uninstall::AnyPlacedFileThere(*target.placed)) {
        return reportOf(target, Outcome::NotInstalled, uninstall::kNothingPlacedNote);
    }
    // The dry run counts every recorded file, present or not: a record of 3 files of which 1
    // remains still says 3.
    if (dryRun) {
        return reportOf(target, Outcome::WouldUninstall,
                        "Se borrarían " + std::to_string(target.placed->files.size()) +
                            " archivos colocados por Quenvo.");
    }
    return reportOfResult(target, uninstall::RemovePortableProgram(target.placed));
}

// `commandLine` receives the started uninstaller's command line, when one ran.
ApplicationReport removeRegistered(const UninstallTarget& target, bool dryRun,
                                   std::chrono::seconds limit, std::string& commandLine) {
    // No matching uninstall entry gives "not installed", and commandLine stays empty.
    if (!target.entry) {
        return reportOf(target, Outcome::NotInstalled, uninstall::kNotListedNote);
    }
    // The entry and the catalogue's switches, with InstallerFamilyOfProgram passed in, decide how
    // to uninstall; a dry run only reports this decision.
    const uninstall::UninstallDecision decision = uninstall::DecideUninstall(
        *target.entry, &uninstall::InstallerFamilyOfProgram, target.switches);
    if (dryRun) {
        // An uninstall that needs a person is reported as failed even in a dry run, not as
        // something that would be removed.
        if (decision.way == uninstall::UninstallWay::NeedsAPerson) {
            return reportOf(target, Outcome::Failed,
                            std::string(uninstall::kNeedsAPersonNote) + ".");
        }
        return reportOf(target, Outcome::WouldUninstall,
                        "Se ejecutaría: " + formats::buildCommandLine(decision.command.program,
                                                                      decision.command.parameters));
    }
    const uninstall::UninstallResult result = uninstall::RunUninstall(
        decision, *target.entry, uninstall::SystemUninstallOperations(limit));
    commandLine = result.commandLine;
    return reportOfResult(target, result);
}

} // namespace

// Entries are taken by value and sorted into the inventory's order first, so EntryOfApplication's
// choice among several matches follows that order.
std::vector<UninstallTarget> CatalogueTargets(const std::vector<CatalogNode*>& applications,
                                              const StoreState& state,
                                              std::vector<UninstallEntry> entries) {
    uninstall::SortLikeTheInventory(entries);
    std::vector<UninstallTarget> targets;
    for (const CatalogNode* node : applications) {
        const TCatalogEntry& application = node->Entry;
        UninstallTarget target;
        target.name = application.Name;
        target.file = application.ExeName;
        target.kind = application.Flag1;
        target.switches = application.Flag2;
        // A kind that parses and does not start a program makes the target portable; an unknown or
        // empty kind takes the registry path, where RunUninstalls later skips an unknown non-empty
        // one.
        const std::optional<install::InstallKind> kind = install::ParseInstallKind(target.kind);
        target.portable = kind && !install::StartsAProgram(*kind);
        if (target.portable) {
            // A portable application without a recorded last installation, or whose record placed
            // nothing, keeps placed empty and is later reported as not installed.
            const auto remembered = state.applications.find(application.Name);
            if (remembered != state.applications.end() && remembered->second.lastInstall &&
                !remembered->second.lastInstall->placed.empty()) {
                target.placed = remembered->second.lastInstall->placed;
            }
        } else {
            target.entry = uninstall::EntryOfApplication(application, entries);
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

std::vector<UninstallEntry> EntriesNamed(const std::vector<UninstallEntry>& entries,
                                         const std::string& name) {
    std::vector<UninstallEntry> named;
    for (const UninstallEntry& entry : entries) {
        if (formats::equalsIgnoringAsciiCase(entry.program.Name, name)) {
            named.push_back(entry);
        }
    }
    return named;
}

std::string EntryPlace(const UninstallEntry& entry) {
    std::string place = entry.root == platform::RegistryRoot::LocalMachine ? "HKLM\\SOFTWARE\\"
                                                                           : "HKCU\\SOFTWARE\\";
    // An entry with view 0 gets the WOW6432Node step: an HKLM entry with view 0 and key "X" gives
    // HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\X.
    if (entry.view == 0) {
        place += "WOW6432Node\\";
    }
    return place + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + entry.keyName;
}

std::vector<ApplicationReport> RunUninstalls(Store& store,
                                             const std::vector<UninstallTarget>& targets,
                                             bool dryRun, std::chrono::seconds limit) {
    std::vector<ApplicationReport> reports;
    for (const UninstallTarget& target : targets) {
        // Only a registered target whose kind the installer does not know is skipped; an empty
        // kind, as for a program named by its display name, goes on to removal.
        if (!target.portable && !target.kind.empty() && !install::IsInstallKind(target.kind)) {
            reports.push_back(
                reportOf(target, Outcome::Skipped, install::UnknownInstallKindText(target.kind)));
            continue;
        }
        if (!dryRun) {
            Say("Desinstalando " + target.name + "…");
        }
        // The timing covers only the removal, not the announcement; it is stored in installSeconds
        // and passed to the log line.
        const auto started = std::chrono::steady_clock::now();
        std::string commandLine;
        ApplicationReport application = target.portable
                                            ? removePortable(target, dryRun)
                                            : removeRegistered(target, dryRun, limit, commandLine);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        application.installSeconds = elapsed.count();
        if (!dryRun) {
            LogLine(
                UninstallLine({target.name, commandLine, application.exitCode,
                               resultWords(application.outcome), elapsed, application.message}));
            // The store no longer has this installation: its update offers go with it.
            if (application.outcome == Outcome::Uninstalled && !target.file.empty()) {
                store.forgetInstallation(target.name);
            }
        }
        reports.push_back(std::move(application));
    }
    return reports;
}

} // namespace quenvo::cli
