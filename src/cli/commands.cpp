#include "cli/commands.h"

#include "cli/exit_codes.h"
#include "cli/open_store.h"
#include "cli/output.h"
#include "cli/pipelined_install.h"
#include "cli/run_origin_now.h"
#include "core/catalogue/catalogue_fetch.h"
#include "core/catalogue/selection_file.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/signed_index.h"
#include "core/common/file_replacement.h"
#include "core/download/sha256_list.h"
#include "core/inventory/application_list.h"
#include "core/inventory/update_offers.h"
#include "core/settings.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/run_lock.h"
#include "platform/wine_prefix.h"

#include <memory>
#include <optional>

namespace quenvo::cli {

namespace {

using report::ApplicationReport;
using report::Outcome;
using report::RunReport;

// Opens the store's catalogue for a command: false (and the line that says why) when none is
// usable. `lastGood` tells whether the kept catalogue stands in for a fetched one.
bool openStore(Store& store, bool& lastGood) {
    try {
        lastGood = OpenStore(store);
    } catch (const NoCatalogueError& error) {
        Say(error.what());
        Say("No hay un catálogo de aplicaciones que usar.");
        return false;
    }
    return true;
}

// False (with the line that says why) when the managed machine's prefix must be left alone:
// asked before a command reads or changes anything in it.
bool prefixUsable() {
    const std::string problem = platform::winePrefixProblem();
    if (problem.empty()) {
        return true;
    }
    Say(platform::winePrefixRefusalLine(problem));
    return false;
}

// The run lock, held for the whole of an installing command. Nothing when it cannot be had:
// `exitCode` then says how the command ends.
std::unique_ptr<platform::RunLock> takeRunLock(int& exitCode) {
    platform::RunLockAttempt attempt = platform::tryTakeRunLock();
    if (attempt.lock) {
        return std::move(attempt.lock);
    }
    if (attempt.busy) {
        Say("Otra ejecución de Quenvo está instalando en este equipo; vuelva a intentarlo cuando "
            "termine.");
        exitCode = kExitAnotherRun;
    } else {
        Say(platform::runLockErrorLine(attempt.error));
        exitCode = kExitFailed;
    }
    return nullptr;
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
    options.source = source;
    options.installerLimit = installerLimit;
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
    if (exitCode == kExitFailed) {
        Say("Fallaron " + std::to_string(failed) + " de " +
            std::to_string(run.applications.size()) + " aplicaciones.");
    } else if (exitCode == kExitRestartNeeded) {
        Say("Hecho. Hace falta reiniciar el equipo para terminar las instalaciones.");
    } else {
        Say("Hecho.");
    }
    if (run.lastGoodCatalogue) {
        Say("Se usó el último catálogo bueno: el actual no se pudo descargar.");
    }
    if (!reportFile.empty() && !ReplaceFileContent(reportFile, report::RunReportJson(run))) {
        Say("No se pudo escribir el informe en «" + reportFile + "».");
    }
    return exitCode;
}

// The applications a request names, from its selection file or its file names; false (with
// the line that says why) for a selection file that cannot be read.
bool readEntries(const InstallRequest& request, std::vector<SelectionEntry>& entries) {
    if (request.selectionFile.empty()) {
        for (const std::string& file : request.files) {
            entries.push_back({file, ""});
        }
        return true;
    }
    try {
        entries = ReadSelectionFile(request.selectionFile);
    } catch (const SelectionFileError& error) {
        Say(error.what());
        return false;
    }
    return true;
}

// The catalogue's applications that `entries` name, with a line for each problem; nothing
// (a usage error) when a name is ambiguous, or unknown without `ignoreUnavailable`, in which
// case `nothingDone` says so.
std::optional<SelectionResolution> resolveEntries(const Store& store,
                                                  const std::vector<SelectionEntry>& entries,
                                                  bool ignoreUnavailable,
                                                  const std::string& nothingDone) {
    SelectionResolution resolution = ResolveSelection(store.catalogue(), entries);
    for (const std::string& line : SelectionProblemLines(resolution)) {
        Say(line);
    }
    if (!resolution.ambiguous.empty()) {
        return std::nullopt;
    }
    if (!resolution.unknown.empty() && !ignoreUnavailable) {
        Say(nothingDone);
        return std::nullopt;
    }
    return resolution;
}

} // namespace

int ListCommand(Store& store, bool json) {
    if (!prefixUsable()) {
        return kExitFailed;
    }
    bool lastGood = false;
    if (!openStore(store, lastGood)) {
        return kExitNoCatalogue;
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

int InstallCommand(Store& store, const InstallRequest& request) {
    std::vector<SelectionEntry> entries;
    if (!readEntries(request, entries)) {
        return kExitUsage;
    }
    if (!prefixUsable()) {
        return kExitFailed;
    }
    int exitCode = kExitDone;
    const std::unique_ptr<platform::RunLock> lock = takeRunLock(exitCode);
    if (!lock) {
        return exitCode;
    }
    bool lastGood = false;
    if (!openStore(store, lastGood)) {
        return kExitNoCatalogue;
    }
    const std::optional<SelectionResolution> resolution =
        resolveEntries(store, entries, request.ignoreUnavailable,
                       "Nada se ha instalado. Con --ignore-unavailable se instalan las demás.");
    if (!resolution) {
        return kExitUsage;
    }

    RunReport run;
    run.command = "install";
    run.lastGoodCatalogue = lastGood;
    run.applications = install(store, resolution->applications, request.allUsers, request.source,
                               request.installerLimit);
    Reconcile(store, run.applications);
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

int UpgradeCommand(Store& store, const std::string& reportFile, const std::string& source,
                   std::chrono::seconds installerLimit) {
    if (!prefixUsable()) {
        return kExitFailed;
    }
    int exitCode = kExitDone;
    const std::unique_ptr<platform::RunLock> lock = takeRunLock(exitCode);
    if (!lock) {
        return exitCode;
    }
    bool lastGood = false;
    if (!openStore(store, lastGood)) {
        return kExitNoCatalogue;
    }
    const StoreState state = store.readState();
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
        } else if (offer->status == UpdateStatus::Available) {
            rows.push_back(entryReport(node->Entry, Outcome::Skipped, ""));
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
    const std::vector<ApplicationReport> results =
        install(store, updates, false, source, installerLimit);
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

    RunReport run;
    run.command = "upgrade";
    run.lastGoodCatalogue = lastGood;
    run.applications = std::move(rows);
    return finishRun(run, reportFile);
}

int ExportCommand(Store& store, const std::string& file) {
    if (!prefixUsable()) {
        return kExitFailed;
    }
    bool lastGood = false;
    if (!openStore(store, lastGood)) {
        return kExitNoCatalogue;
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
// False (with the line that says why) when one cannot be written.
bool copyCatalogueFiles(const Store& store, const std::string& folder) {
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
            std::string line = "No se pudo copiar «" + name;
            line += "» en el espejo «";
            line += folder;
            line += "».";
            Say(line);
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
    std::vector<SelectionEntry> entries;
    if (!readEntries(request, entries)) {
        return kExitUsage;
    }
    std::string folder = request.source;
    if (!folder.ends_with('/') && !folder.ends_with('\\')) {
        folder += platform::pathSeparator();
    }
    if (!platform::folderExists(folder) && !platform::createFolder(folder)) {
        Say("No se pudo crear la carpeta del espejo «" + folder + "».");
        return kExitFailed;
    }
    bool lastGood = false;
    if (!openStore(store, lastGood)) {
        return kExitNoCatalogue;
    }
    const std::optional<SelectionResolution> resolution =
        resolveEntries(store, entries, request.ignoreUnavailable,
                       "Nada se ha copiado. Con --ignore-unavailable se copian las demás.");
    if (!resolution) {
        return kExitUsage;
    }
    if (!copyCatalogueFiles(store, folder)) {
        return kExitFailed;
    }
    RunReport run;
    run.command = "download";
    run.lastGoodCatalogue = lastGood;
    run.applications = DownloadToMirror(store, entriesOf(resolution->applications), folder,
                                        platform::isTerminal(platform::StandardStream::Error));
    return finishRun(run, request.reportFile);
}

} // namespace quenvo::cli
