/*
 * Merges inventory lists and run reports from many machines into one table, with a row per machine
 * and prefix and a column per application. FleetBuilder::add parses each text, keeps the newest
 * list and the newest report for each machine and prefix, and records the texts it cannot read.
 * build then lays out the columns from every kept document and fills each row from the list. It
 * lets the report override where it knows more, then counts the summary. add may be called any
 * number of times before build, which changes nothing and can run again.
 */
#include "core/report/fleet.h"

#include <simdjson.h>
#include <unordered_map>

namespace quenvo::report {

namespace {

// A document written before it named its machine is named by its file: "pc1.json" and
// "pc1.list.json" are both "pc1".
std::string machineFromSource(const std::string& source) {
    // Both separators are looked for, so Windows and POSIX paths give the same name.
    const std::size_t slash = source.find_last_of("/\\");
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    // Each suffix is tried once, in this order: "pc1.report.json" loses ".json", then ".report",
    // and becomes "pc1". A bare ".json" stays as it is, because the name must be longer than the
    // suffix.
    for (const std::string_view suffix : {".json", ".list", ".report"}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
        }
    }
    return name;
}

// RFC 3339 times in UTC of one width sort as text; a document without one is the oldest, and
// of two alike the later read wins.
void keepNewest(std::optional<FleetDocument>& kept, FleetDocument&& document) {
    // The test is >=, so of two documents with the same time the later one read wins, and an empty
    // time sorts below any other.
    if (!kept || document.origin.time >= kept->origin.time) {
        kept = std::move(document);
    }
}

// A state word not named here becomes Unknown rather than stopping the build.
CellState listState(const std::string& state) {
    if (state == "installed") {
        return CellState::Current;
    }
    if (state == "update available") {
        return CellState::UpdateAvailable;
    }
    if (state == "not installed") {
        return CellState::NotInstalled;
    }
    return CellState::Unknown;
}

// "deferred" covers an application that the run put off, for example while its programs were
// running.
CellState reportState(const std::string& outcome) {
    if (outcome == "installed" || outcome == "up-to-date") {
        return CellState::Current;
    }
    if (outcome == "failed") {
        return CellState::Failed;
    }
    if (outcome == "uninstalled" || outcome == "not-installed") {
        return CellState::NotInstalled;
    }
    if (outcome == "deferred") {
        return CellState::Deferred;
    }
    return CellState::Unknown;
}

// A newline in front keeps a column keyed by name apart from one keyed by a file whose name is the
// same text.
std::string applicationKey(const FleetDocumentEntry& entry) {
    return entry.file.empty() ? "\n" + entry.name : entry.file;
}

// Gives each application a column in the order it is first seen, and appends that application to
// the fleet's list. It holds a reference to that vector, so it must not outlive it.
class ColumnIndex {
  public:
    explicit ColumnIndex(std::vector<FleetApplication>& applications)
        : applications_(applications) {}

    std::size_t columnOf(const FleetDocumentEntry& entry) {
        // try_emplace leaves an existing key untouched, so a second sight of "a.exe" returns the
        // column given at its first sight.
        const auto [position, added] =
            index_.try_emplace(applicationKey(entry), applications_.size());
        if (added) {
            applications_.push_back({entry.name, entry.file, {}, {}});
        }
        return position->second;
    }

    // The newest list's version of the catalogue counts.
    void noteLatest(std::size_t column, const FleetDocumentEntry& entry, const std::string& time) {
        // operator[] creates an empty time for a column not yet noted.
        std::string& kept = latestTime_[column];
        // The first list to name a column sets its latest version. A later list replaces it only
        // when that list's time is at least as new.
        if (applications_[column].latestVersion.empty() || time >= kept) {
            applications_[column].latestVersion = entry.latestVersion;
            kept = time;
        }
    }

  private:
    std::vector<FleetApplication>& applications_;
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_map<std::size_t, std::string> latestTime_;
};

FleetCell cellFromReport(const FleetDocumentEntry& entry) {
    FleetCell cell;
    cell.state = reportState(entry.state);
    cell.message = entry.message;
    cell.exitCode = entry.exitCode;
    cell.runningPrograms = entry.runningPrograms;
    return cell;
}

} // namespace

std::string CellStateName(CellState state) {
    switch (state) {
    case CellState::Current:
        return "current";
    case CellState::UpdateAvailable:
        return "update-available";
    case CellState::Failed:
        return "failed";
    case CellState::Deferred:
        return "deferred";
    case CellState::NotInstalled:
        return "not-installed";
    case CellState::Unknown:
        return "unknown";
    }
    return "unknown";
}

// One parser is reused for every document that add reads.
FleetBuilder::FleetBuilder() : parser_(std::make_unique<simdjson::dom::parser>()) {}

FleetBuilder::~FleetBuilder() = default;

void FleetBuilder::add(const std::string& source, std::string_view text) {
    std::variant<FleetDocument, FleetDocumentProblem> read = ReadFleetDocument(text, *parser_);
    if (auto* problem = std::get_if<FleetDocumentProblem>(&read)) {
        addUnread(source, *problem);
        return;
    }
    FleetDocument& document = std::get<FleetDocument>(read);
    if (document.origin.machine.empty()) {
        document.origin.machine = machineFromSource(source);
    }
    // The key is machine and prefix, so two prefixes on one machine give two rows.
    Kept& kept = machines_[{document.origin.machine, document.origin.prefix}];
    keepNewest(document.kind == FleetDocumentKind::List ? kept.list : kept.report,
               std::move(document));
}

void FleetBuilder::addUnread(const std::string& source, const std::string& reason) {
    unread_.push_back({source, reason});
}

Fleet FleetBuilder::build() const {
    Fleet fleet;
    fleet.unread = unread_;
    ColumnIndex columns(fleet.applications);
    // The columns first, so that every machine's row has them all.
    for (const auto& [key, kept] : machines_) {
        if (kept.list) {
            for (const FleetDocumentEntry& entry : kept.list->applications) {
                columns.noteLatest(columns.columnOf(entry), entry, kept.list->origin.time);
            }
        }
        if (kept.report) {
            for (const FleetDocumentEntry& entry : kept.report->applications) {
                columns.columnOf(entry);
            }
        }
    }
    for (const auto& [key, kept] : machines_) {
        FleetMachine machine;
        machine.machine = key.first;
        machine.prefix = key.second;
        // Every row has a cell for each column. A cell no document names keeps its default state.
        machine.cells.resize(fleet.applications.size());
        if (kept.list) {
            machine.hasList = true;
            machine.listTime = kept.list->origin.time;
            machine.storeVersion = kept.list->origin.storeVersion;
            for (const FleetDocumentEntry& entry : kept.list->applications) {
                FleetCell& cell = machine.cells[columns.columnOf(entry)];
                cell.state = listState(entry.state);
                cell.installedVersion = entry.installedVersion.value_or("");
            }
        }
        if (kept.report) {
            const FleetDocument& report = *kept.report;
            machine.hasReport = true;
            machine.reportTime = report.origin.time;
            machine.command = report.command;
            machine.outcome = report.outcome;
            machine.exitCode = report.exitCode;
            // The run's overall outcome can ask for a restart, and any entry below can ask for one
            // as well.
            machine.restartNeeded = report.outcome == "done-restart-needed";
            // The store version comes from whichever document is newer. Times compare as text, and
            // an empty list time loses to any report time.
            if (machine.storeVersion.empty() || machine.reportTime > machine.listTime) {
                machine.storeVersion = report.origin.storeVersion;
            }
            // When the two times are equal, the list does not count as newer, so the report's
            // failure or wait still shows.
            const bool listIsNewer = kept.list && machine.listTime > machine.reportTime;
            for (const FleetDocumentEntry& entry : report.applications) {
                machine.restartNeeded = machine.restartNeeded || entry.restartNeeded;
                FleetCell& cell = machine.cells[columns.columnOf(entry)];
                FleetCell reported = cellFromReport(entry);
                const bool waits =
                    reported.state == CellState::Failed || reported.state == CellState::Deferred;
                // The inventory does not see every kind of installation (a portable program
                // leaves no uninstall entry): what the last run installed is installed.
                const bool installedUnseen =
                    cell.state == CellState::NotInstalled && reported.state == CellState::Current;
                // The last run's failure or wait is what needs seeing, unless a list taken
                // since shows the application current after all.
                const bool stillWaits = waits && !(listIsNewer && cell.state == CellState::Current);
                // The report's cell replaces the list's when there is no list, when the list's
                // state is unknown, when the run installed what the list missed, or when a failure
                // or wait still stands. Otherwise the report only fills in a missing message. For
                // example, a list saying NotInstalled and a report saying "installed" give a
                // Current cell.
                if (!kept.list || cell.state == CellState::Unknown || installedUnseen ||
                    stillWaits) {
                    // A report entry carries no installed version, so the list's version is kept
                    // in the replacing cell.
                    reported.installedVersion = cell.installedVersion;
                    cell = std::move(reported);
                } else if (!reported.message.empty() && cell.message.empty()) {
                    cell.message = reported.message;
                }
            }
        }
        fleet.machines.push_back(std::move(machine));
    }

    FleetSummary& summary = fleet.summary;
    summary.machines = static_cast<int>(fleet.machines.size());
    summary.applications = static_cast<int>(fleet.applications.size());
    for (const FleetMachine& machine : fleet.machines) {
        bool behind = false;
        // A run whose outcome was "failed" counts the machine as failed even when no cell failed.
        bool failed = machine.outcome == "failed";
        bool deferred = false;
        for (std::size_t column = 0; column < machine.cells.size(); ++column) {
            const CellState state = machine.cells[column].state;
            // Counts per state are indexed by the state's enum value, so each application's
            // machines array needs one slot for each CellState.
            ++fleet.applications[column].machines[static_cast<std::size_t>(state)];
            behind = behind || state == CellState::UpdateAvailable;
            failed = failed || state == CellState::Failed;
            deferred = deferred || state == CellState::Deferred;
        }
        summary.behind += behind ? 1 : 0;
        summary.failed += failed ? 1 : 0;
        summary.deferred += deferred ? 1 : 0;
        summary.restartNeeded += machine.restartNeeded ? 1 : 0;
        // A machine counts as current only when none of the four other counts took it. One
        // UpdateAvailable cell plus a pending restart counts it as behind and as needing a
        // restart, but not as current.
        summary.current += behind || failed || deferred || machine.restartNeeded ? 0 : 1;
    }
    return fleet;
}

} // namespace quenvo::report
