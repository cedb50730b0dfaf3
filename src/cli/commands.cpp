#include "cli/commands.h"

#include "cli/exit_codes.h"
#include "cli/open_store.h"
#include "cli/output.h"
#include "cli/pipelined_install.h"
#include "cli/run_origin_now.h"
#include "cli/uninstall_run.h"
#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/selection_file.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/signed_index.h"
#include "core/common/file_replacement.h"
#include "core/download/sha256_list.h"
#include "core/install/install_plan.h"
#include "core/inventory/application_list.h"
#include "core/inventory/update_offers.h"
#include "core/log/run_log.h"
#include "core/policy/policy_choices.h"
#include "core/restart/pending_restart.h"
#include "core/settings.h"
#include "platform/boot_time.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/run_lock.h"
#include "platform/wine_prefix.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace quenvo::cli {

namespace {

using report::ApplicationReport;
using report::Outcome;
using report::RunReport;

// Why a command stops before its applications: its exit code and the lines that say why.
struct Stop {
    int exitCode = kExitFailed;
    std::string message;
};

// Opens the store's catalogue for a command: the stop (no catalogue is usable) or nothing.
// `lastGood` tells whether the kept catalogue stands in for a fetched one.
std::optional<Stop> openStore(Store& store, bool& lastGood) {
    try {
        lastGood = OpenStore(store);
    } catch (const NoCatalogueError& error) {
        return Stop{kExitNoCatalogue,
                    std::string(error.what()) + "\nNo hay un catálogo de aplicaciones que usar."};
    }
    return std::nullopt;
}

// The stop when the managed machine's prefix must be left alone: asked before a command
// reads or changes anything in it.
std::optional<Stop> prefixStop() {
    const std::string problem = platform::winePrefixProblem();
    if (problem.empty()) {
        return std::nullopt;
    }
    return Stop{kExitFailed, platform::winePrefixRefusalLine(problem)};
}

// The run lock, held for the whole of an installing command. Nothing when it cannot be had:
// `stop` then says how the command ends.
std::unique_ptr<platform::RunLock> takeRunLock(Stop& stop) {
    platform::RunLockAttempt attempt = platform::tryTakeRunLock();
    if (attempt.lock) {
        return std::move(attempt.lock);
    }
    if (attempt.busy) {
        stop = {kExitAnotherRun, "Otra ejecución de Quenvo está instalando en este equipo; "
                                 "vuelva a intentarlo cuando termine."};
    } else {
        stop = {kExitFailed, platform::runLockErrorLine(attempt.error)};
    }
    return nullptr;
}

// Says each line of `text`.
void sayLines(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        Say(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

// A command without a report that stops: the lines said, the exit code returned.
int stopped(const Stop& stop) {
    sayLines(stop.message);
    return stop.exitCode;
}

std::vector<TCatalogEntry> entriesOf(const std::vector<CatalogNode*>& applications) {
    std::vector<TCatalogEntry> entries;
    entries.reserve(applications.size());
    for (const CatalogNode* node : applications) {
        entries.push_back(node->Entry);
    }
    return entries;
}

std::vector<ApplicationReport> install(Store& store, const std::vector<CatalogNode*>& applications,
                                       bool allUsers, const std::string& source,
                                       std::chrono::seconds installerLimit) {
    if (applications.empty()) {
        return {};
    }
    std::string names;
    for (const CatalogNode* node : applications) {
        names += (names.empty() ? "" : ", ") + node->Entry.Name;
    }
    Say("Instalando " + std::to_string(applications.size()) +
        (applications.size() == 1 ? " aplicación: " : " aplicaciones: ") + names);
    PipelineOptions options;
    options.progressLines = platform::isTerminal(platform::StandardStream::Error);
    options.allUsers = allUsers;
    // The policy's source and limit win over the command line's.
    options.source = ChosenInstallerSource(store.policy(), source);
    options.installerLimit = ChosenInstallerLimit(store.policy(), installerLimit);
    return RunPipelined(store, entriesOf(applications), options);
}

ApplicationReport entryReport(const TCatalogEntry& entry, Outcome outcome, std::string message) {
    ApplicationReport application;
    application.name = entry.Name;
    application.file = entry.ExeName;
    application.kind = entry.Flag1;
    application.outcome = outcome;
    application.message = std::move(message);
    return application;
}

void sayOutcome(const ApplicationReport& application) {
    const std::string detail = application.message.empty() ? "" : ": " + application.message;
    switch (application.outcome) {
    case Outcome::Installed:
        Say(application.name + ": instalada" +
            (application.restartNeeded ? "; hace falta reiniciar el equipo" : "") + detail);
        break;
    case Outcome::Failed:
        Say(application.name + ": error" + detail);
        break;
    case Outcome::UpToDate:
        Say(application.name + ": ya está al día" + detail);
        break;
    case Outcome::Skipped:
        Say(application.name + ": omitida" + detail);
        break;
    case Outcome::Downloaded:
        Say(application.name + ": en el espejo" + detail);
        break;
    case Outcome::WouldInstall:
        Say(application.name + ": se instalaría" + detail);
        break;
    case Outcome::Uninstalled:
        Say(application.name + ": desinstalada" +
            (application.restartNeeded ? "; hace falta reiniciar el equipo" : "") + detail);
        break;
    case Outcome::NotInstalled:
        Say(application.name + ": no está instalada" + detail);
        break;
    case Outcome::WouldUninstall:
        Say(application.name + ": se desinstalaría" + detail);
        break;
    case Outcome::Excluded:
        Say(application.name + ": excluida" + detail);
        break;
    }
}

void writeReport(const RunReport& run, const std::string& reportFile) {
    if (!reportFile.empty() && !ReplaceFileContent(reportFile, report::RunReportJson(run))) {
        Say("No se pudo escribir el informe en «" + reportFile + "».");
    }
}

// The lines that sum the run up, the report, and the exit code.
int finishRun(RunReport run, const std::string& reportFile) {
    run.origin = CurrentRunOrigin();
    int failed = 0;
    for (const ApplicationReport& application : run.applications) {
        sayOutcome(application);
        failed += application.outcome == Outcome::Failed ? 1 : 0;
    }
    const int exitCode = report::RunExitCode(run);
    if (run.dryRun) {
        Say(run.command == "uninstall" ? "Simulación: no se desinstaló nada."
                                       : "Simulación: no se descargó ni se instaló nada.");
    } else if (exitCode == kExitFailed) {
        Say("Fallaron " + std::to_string(failed) + " de " +
            std::to_string(run.applications.size()) + " aplicaciones.");
    } else if (exitCode == kExitRestartNeeded) {
        Say(run.command == "uninstall"
                ? "Hecho. Hace falta reiniciar el equipo para terminar las desinstalaciones."
                : "Hecho. Hace falta reiniciar el equipo para terminar las instalaciones.");
    } else {
        Say("Hecho.");
    }
    if (run.lastGoodCatalogue) {
        Say("Se usó el último catálogo bueno: el actual no se pudo descargar.");
    }
    writeReport(run, reportFile);
    return exitCode;
}

// A run that stops before its applications still leaves its report, whatever the reason:
// a deployment tool reads why from it.
int stopRun(const std::string& command, bool dryRun, bool restartPending,
            const std::string& reportFile, const Stop& stop) {
    sayLines(stop.message);
    RunReport run;
    run.origin = CurrentRunOrigin();
    run.command = command;
    run.dryRun = dryRun;
    run.restartPendingBefore = restartPending;
    run.stoppedWith = stop.exitCode;
    run.message = stop.message;
    writeReport(run, reportFile);
    return stop.exitCode;
}

// The applications a request names, from its selection file or its file names; the stop (a
// usage error) for a selection file that cannot be read.
std::optional<Stop> readEntries(const InstallRequest& request,
                                std::vector<SelectionEntry>& entries) {
    if (request.selectionFile.empty()) {
        for (const std::string& file : request.files) {
            entries.push_back({file, ""});
        }
        return std::nullopt;
    }
    try {
        entries = ReadSelectionFile(request.selectionFile);
    } catch (const SelectionFileError& error) {
        return Stop{kExitUsage, error.what()};
    }
    return std::nullopt;
}

// The catalogue's applications that `entries` name; the stop (a usage error, with a line for
// each problem) when a name is ambiguous, or unknown without `ignoreUnavailable`, in which
// case `nothingDone` says so too. The problems of a run that goes on are said at once.
std::optional<SelectionResolution> resolveEntries(const Store& store,
                                                  const std::vector<SelectionEntry>& entries,
                                                  bool ignoreUnavailable,
                                                  const std::string& nothingDone, Stop& stop) {
    SelectionResolution resolution = ResolveSelection(store.catalogue(), entries);
    std::string problems;
    for (const std::string& line : SelectionProblemLines(resolution)) {
        problems += (problems.empty() ? "" : "\n") + line;
    }
    if (!resolution.ambiguous.empty()) {
        stop = {kExitUsage, problems};
        return std::nullopt;
    }
    if (!resolution.unknown.empty() && !ignoreUnavailable) {
        stop = {kExitUsage, problems + (problems.empty() ? "" : "\n") + nothingDone};
        return std::nullopt;
    }
    if (!problems.empty()) {
        sayLines(problems);
    }
    return resolution;
}

// Whether the program file that the store placed for a portable application is there.
bool placedProgramPresent(const TCatalogEntry& entry) {
    const install::InstallFolders folders{
        {}, platform::portableProgramsFolder(), platform::pathSeparator()};
    const std::optional<install::InstallPlan> plan =
        install::PlanInstall({entry.ExeName, entry.Flag1, entry.Flag2}, folders);
    if (!plan || !plan->shortcut) {
        return false;
    }
    // From the UTF-8 form: a plain narrow path reads as Latin-1 on Windows.
    const std::string& target = plan->shortcut->target;
    std::error_code error;
    return std::filesystem::is_regular_file(std::u8string(target.begin(), target.end()), error);
}

// The applications of an `install` that are there at the catalogue's version already, and
// the rest, in order.
void splitCurrent(const std::vector<CatalogNode*>& applications, const StoreState& state,
                  std::vector<CatalogNode*>& current, std::vector<CatalogNode*>& missing) {
    for (CatalogNode* node : applications) {
        const bool there =
            IsCurrentAtCatalogueVersion(node->Entry, state, placedProgramPresent(node->Entry));
        (there ? current : missing).push_back(node);
    }
}

} // namespace

int ListCommand(Store& store, bool json) {
    if (const std::optional<Stop> stop = prefixStop()) {
        return stopped(*stop);
    }
    bool lastGood = false;
    if (const std::optional<Stop> stop = openStore(store, lastGood)) {
        return stopped(*stop);
    }
    const std::vector<ListedApplication> list =
        ListApplications(store.catalogue(), store.readState());
    if (json) {
        Print(ApplicationListJson(list, lastGood, CurrentRunOrigin()));
    } else if (list.empty()) {
        Say("El catálogo no ofrece aplicaciones.");
    } else {
        platform::writeStandardStream(platform::StandardStream::Error, ApplicationListText(list));
    }
    return kExitDone;
}

namespace {

// Whether the machine waits for a restart, said and logged when it does; the stop when the
// policy says that a run installs nothing then. Quenvo never restarts the machine itself.
std::optional<Stop> restartStop(Store& store, bool& restartPending) {
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    const PendingRestart restart = store.pendingRestart(*registry, platform::machineBootTime());
    restartPending = restart.pending();
    if (!restartPending) {
        return std::nullopt;
    }
    const std::string why = "El equipo espera un reinicio: " + PendingRestartText(restart) + ".";
    LogLine(why);
    if (!store.policy().stopsWhileRestartPending()) {
        Say(why);
        return std::nullopt;
    }
    return Stop{kExitRestartPending,
                why + "\nLa directiva de la organización (RebootPendingAction=stop) manda no "
                      "instalar nada hasta que se reinicie el equipo."};
}

// What an installing command does before its applications: the prefix checked, the run lock
// taken (a dry run changes nothing, so it leaves the machine to any run that holds it), the
// restart the machine may wait for looked at, and the catalogue opened. The stop when one of
// them fails.
std::optional<Stop> beginRun(Store& store, bool dryRun, std::unique_ptr<platform::RunLock>& lock,
                             bool& lastGood, bool& restartPending) {
    if (std::optional<Stop> why = prefixStop()) {
        return why;
    }
    if (!dryRun) {
        Stop busy;
        lock = takeRunLock(busy);
        if (!lock) {
            return busy;
        }
    }
    if (std::optional<Stop> why = restartStop(store, restartPending)) {
        return why;
    }
    return openStore(store, lastGood);
}

// The report of an application that the policy keeps from being installed or updated.
ApplicationReport excludedReport(const TCatalogEntry& entry) {
    return entryReport(entry, Outcome::Excluded,
                       "La directiva de la organización excluye esta aplicación "
                       "(ExcludedApplications).");
}

} // namespace

int InstallCommand(Store& store, const InstallRequest& request) {
    bool restartPending = false;
    const auto stop = [&request, &restartPending](const Stop& why) {
        return stopRun("install", request.dryRun, restartPending, request.reportFile, why);
    };
    std::vector<SelectionEntry> entries;
    if (const std::optional<Stop> why = readEntries(request, entries)) {
        return stop(*why);
    }
    std::unique_ptr<platform::RunLock> lock;
    bool lastGood = false;
    if (const std::optional<Stop> why =
            beginRun(store, request.dryRun, lock, lastGood, restartPending)) {
        return stop(*why);
    }
    Stop unresolved;
    const std::optional<SelectionResolution> resolution = resolveEntries(
        store, entries, request.ignoreUnavailable,
        "Nada se ha instalado. Con --ignore-unavailable se instalan las demás.", unresolved);
    if (!resolution) {
        return stop(unresolved);
    }

    // What is there at the catalogue's version already is left alone unless --force says
    // otherwise: a deployment that runs again changes only what is missing.
    // What the policy excludes is never installed, forced or not.
    std::vector<CatalogNode*> allowed;
    std::vector<ApplicationReport> excluded;
    for (CatalogNode* node : resolution->applications) {
        if (store.policy().excludes(node->Entry.ExeName)) {
            excluded.push_back(excludedReport(node->Entry));
        } else {
            allowed.push_back(node);
        }
    }
    std::vector<CatalogNode*> current;
    std::vector<CatalogNode*> missing;
    if (request.force) {
        missing = allowed;
    } else {
        splitCurrent(allowed, store.readState(), current, missing);
    }
    // Reported now: the reconciliation after the run loads the catalogue again, and the
    // nodes go with the old tree.
    std::vector<ApplicationReport> upToDate;
    upToDate.reserve(current.size());
    for (const CatalogNode* node : current) {
        upToDate.push_back(entryReport(node->Entry, Outcome::UpToDate,
                                       "Ya está instalada en la versión del catálogo."));
    }
    RunReport run;
    run.command = "install";
    run.dryRun = request.dryRun;
    run.lastGoodCatalogue = lastGood;
    run.restartPendingBefore = restartPending;
    if (request.dryRun) {
        for (const CatalogNode* node : missing) {
            run.applications.push_back(entryReport(node->Entry, Outcome::WouldInstall, ""));
        }
    } else {
        run.applications =
            install(store, missing, request.allUsers, request.source, request.installerLimit);
        Reconcile(store, run.applications);
    }
    run.applications.insert(run.applications.end(), upToDate.begin(), upToDate.end());
    run.applications.insert(run.applications.end(), excluded.begin(), excluded.end());
    for (const SelectionEntry& unknown : resolution->unknown) {
        ApplicationReport skipped;
        skipped.name = unknown.name.empty() ? unknown.file : unknown.name;
        skipped.file = unknown.file;
        skipped.outcome = Outcome::Skipped;
        skipped.message = "El catálogo no ofrece esta aplicación.";
        run.applications.push_back(std::move(skipped));
    }
    return finishRun(run, request.reportFile);
}

int UpgradeCommand(Store& store, const UpgradeRequest& request) {
    bool restartPending = false;
    const auto stop = [&request, &restartPending](const Stop& why) {
        return stopRun("upgrade", request.dryRun, restartPending, request.reportFile, why);
    };
    std::unique_ptr<platform::RunLock> lock;
    bool lastGood = false;
    if (const std::optional<Stop> why =
            beginRun(store, request.dryRun, lock, lastGood, restartPending)) {
        return stop(*why);
    }
    // The users' skip and hold choices count only where the policy allows them.
    const StoreState state = store.offerState(store.readState());
    // Every installed application has its line in the report, in the catalogue's order;
    // those with an update are filled in by the run.
    std::vector<ApplicationReport> rows;
    std::vector<std::optional<std::size_t>> runIndex;
    std::vector<CatalogNode*> updates;
    for (CatalogNode* node : InstalledApplications(store.catalogue())) {
        const std::optional<UpdateOffer> offer = AssessUpdate(node->Entry, state);
        if (!offer) {
            rows.push_back(entryReport(node->Entry, Outcome::UpToDate, ""));
            runIndex.emplace_back();
        } else if (offer->status == UpdateStatus::Available &&
                   store.policy().excludes(node->Entry.ExeName)) {
            rows.push_back(excludedReport(node->Entry));
            runIndex.emplace_back();
        } else if (offer->status == UpdateStatus::Available) {
            rows.push_back(entryReport(
                node->Entry, request.dryRun ? Outcome::WouldInstall : Outcome::Skipped, ""));
            runIndex.emplace_back(updates.size());
            updates.push_back(node);
        } else {
            rows.push_back(entryReport(node->Entry, Outcome::Skipped, offer->note));
            runIndex.emplace_back();
        }
    }
    if (updates.empty()) {
        Say("No hay actualizaciones que instalar.");
    }
    if (!request.dryRun) {
        const std::vector<ApplicationReport> results =
            install(store, updates, false, request.source, request.installerLimit);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!runIndex[i]) {
                continue;
            }
            if (*runIndex[i] < results.size()) {
                rows[i] = results[*runIndex[i]];
            } else {
                rows[i].outcome = Outcome::Failed;
                rows[i].message = "La instalación no dio ningún resultado.";
            }
        }
        Reconcile(store, results);
    }

    RunReport run;
    run.command = "upgrade";
    run.dryRun = request.dryRun;
    run.lastGoodCatalogue = lastGood;
    run.restartPendingBefore = restartPending;
    run.applications = std::move(rows);
    return finishRun(run, request.reportFile);
}

namespace {

// The removal of the one program the registry lists under `name`; the stop (a usage error
// naming each) when it lists more than one.
std::optional<Stop> programTarget(const std::vector<UninstallEntry>& entries,
                                  const std::string& name, std::vector<UninstallTarget>& targets) {
    const std::vector<UninstallEntry> named = EntriesNamed(entries, name);
    if (named.size() > 1) {
        std::string lines = "Hay " + std::to_string(named.size()) +
                            " programas instalados llamados «" + name +
                            "»; no se desinstaló ninguno:";
        for (const UninstallEntry& entry : named) {
            lines += "\n  «" + entry.program.Name + "» " + entry.program.Version + " en " +
                     EntryPlace(entry);
        }
        return Stop{kExitUsage, lines};
    }
    UninstallTarget target;
    target.name = named.empty() ? name : named.front().program.Name;
    if (!named.empty()) {
        target.entry = named.front();
    }
    targets.push_back(std::move(target));
    return std::nullopt;
}

} // namespace

int UninstallCommand(Store& store, const UninstallRequest& request) {
    const auto stop = [&request](const Stop& why) {
        return stopRun("uninstall", request.dryRun, false, request.reportFile, why);
    };
    InstallRequest named;
    named.selectionFile = request.selectionFile;
    named.files = request.files;
    std::vector<SelectionEntry> entries;
    if (request.program.empty()) {
        if (const std::optional<Stop> why = readEntries(named, entries)) {
            return stop(*why);
        }
    }
    if (std::optional<Stop> why = prefixStop()) {
        return stop(*why);
    }
    std::unique_ptr<platform::RunLock> lock;
    if (!request.dryRun) {
        Stop busy;
        lock = takeRunLock(busy);
        if (!lock) {
            return stop(busy);
        }
    }
    RunReport run;
    run.command = "uninstall";
    run.dryRun = request.dryRun;
    std::vector<UninstallTarget> targets;
    if (!request.program.empty()) {
        // Any program the registry lists: no catalogue is needed.
        const auto registry = platform::createRegistryReader();
        if (std::optional<Stop> why =
                programTarget(ScanAllUninstallEntries(*registry), request.program, targets)) {
            return stop(*why);
        }
    } else {
        if (const std::optional<Stop> why = openStore(store, run.lastGoodCatalogue)) {
            return stop(*why);
        }
        Stop unresolved;
        const std::optional<SelectionResolution> resolution =
            resolveEntries(store, entries, false, "Nada se ha desinstalado.", unresolved);
        if (!resolution) {
            return stop(unresolved);
        }
        const auto registry = platform::createRegistryReader();
        targets = CatalogueTargets(resolution->applications, store.readState(),
                                   ScanAllUninstallEntries(*registry));
    }
    run.applications = RunUninstalls(store, targets, request.dryRun, request.installerLimit);
    return finishRun(run, request.reportFile);
}

int ExportCommand(Store& store, const std::string& file) {
    if (const std::optional<Stop> stop = prefixStop()) {
        return stopped(*stop);
    }
    bool lastGood = false;
    if (const std::optional<Stop> stop = openStore(store, lastGood)) {
        return stopped(*stop);
    }
    const std::vector<SelectionEntry> entries =
        SelectionOf(InstalledApplications(store.catalogue()));
    if (!WriteSelectionFile(file, entries)) {
        Say("No se pudo escribir la selección en «" + file + "».");
        return kExitFailed;
    }
    Say("Selección de " + std::to_string(entries.size()) +
        (entries.size() == 1 ? " aplicación instalada" : " aplicaciones instaladas") +
        " guardada en «" + file + "».");
    return kExitDone;
}

namespace {

// The catalogue's own files in the mirror: the catalogue and its SHA-256 list, and in a build
// with catalogue keys the signed index and its signature, all as this run accepted them.
// False, with `failure` saying why, when one cannot be written.
bool copyCatalogueFiles(const Store& store, const std::string& folder, std::string& failure) {
    std::vector<std::string> names = {StoreCatalogFileName()};
    const bool keyed = store.catalogueSigned();
    if (keyed) {
        names.insert(names.end(),
                     {kSha256ListFileName, kSignedIndexFileName, kSignedIndexSignatureFileName});
    }
    for (const std::string& name : names) {
        const std::optional<std::string> text =
            ReadKeptFile(CatalogueSiblingPath(store.catalogPath(), name));
        if (!text || !ReplaceFileContent(folder + name, *text)) {
            failure = "No se pudo copiar «" + name;
            failure += "» en el espejo «";
            failure += folder;
            failure += "».";
            return false;
        }
    }
    if (!keyed) {
        // Without keys the store keeps no list: the mirror gets it from beside the catalogue.
        try {
            FetchCatalogue(Sha256ListUrl(store.catalogUrl()), folder + kSha256ListFileName);
        } catch (const FetchError& error) {
            Say(std::string("El espejo queda sin lista SHA-256: ") + error.what());
        }
    }
    return true;
}

} // namespace

int DownloadCommand(Store& store, const InstallRequest& request) {
    const auto stop = [&request](const Stop& why) {
        return stopRun("download", false, false, request.reportFile, why);
    };
    std::vector<SelectionEntry> entries;
    if (const std::optional<Stop> why = readEntries(request, entries)) {
        return stop(*why);
    }
    std::string folder = request.source;
    if (!folder.ends_with('/') && !folder.ends_with('\\')) {
        folder += platform::pathSeparator();
    }
    if (!platform::folderExists(folder) && !platform::createFolder(folder)) {
        return stop({kExitFailed, "No se pudo crear la carpeta del espejo «" + folder + "»."});
    }
    bool lastGood = false;
    if (const std::optional<Stop> why = openStore(store, lastGood)) {
        return stop(*why);
    }
    Stop unresolved;
    const std::optional<SelectionResolution> resolution = resolveEntries(
        store, entries, request.ignoreUnavailable,
        "Nada se ha copiado. Con --ignore-unavailable se copian las demás.", unresolved);
    if (!resolution) {
        return stop(unresolved);
    }
    if (std::string failure; !copyCatalogueFiles(store, folder, failure)) {
        return stop({kExitFailed, failure});
    }
    RunReport run;
    run.command = "download";
    run.lastGoodCatalogue = lastGood;
    run.applications = DownloadToMirror(store, entriesOf(resolution->applications), folder,
                                        platform::isTerminal(platform::StandardStream::Error));
    return finishRun(run, request.reportFile);
}

} // namespace quenvo::cli
