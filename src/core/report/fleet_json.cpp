/*
 * Writes a built Fleet as the "quenvo-fleet" JSON text by hand, appending everything to one
 * string. FleetJson lays out the top-level keys and the arrays of applications, machines and
 * unread files. appendApplication, appendMachine and appendCell write each item, turning empty
 * texts and absent numbers into null. A machine's cells are paired by position with the fleet's
 * applications, which give each cell its "file".
 */
#include "core/report/fleet_json.h"

#include "core/common/json_text.h"

namespace quenvo::report {

namespace {

// Keys go through the same string writer as values, followed by a colon and one space.
void appendKey(std::string& out, std::string_view key) {
    AppendJsonString(out, key);
    out += ": ";
}

// An empty text is written as null, so an empty text and an absent one read the same in the
// output; this is used for optional fields such as prefix and latestVersion.
void appendTextOrNull(std::string& out, const std::string& text) {
    if (text.empty()) {
        out += "null";
    } else {
        AppendJsonString(out, text);
    }
}

// Works with any optional-like value, so the uint32 cell codes and the int64 run codes both go
// through here; an unset one becomes null.
template <typename Integer> void appendIntegerOrNull(std::string& out, const Integer& value) {
    out += value ? std::to_string(*value) : "null";
}

void appendSummary(std::string& out, const FleetSummary& summary) {
    // Keys are written on one line in this order, e.g. {"machines": 3, "applications": 2, ...}.
    const std::pair<const char*, int> counts[] = {
        {"machines", summary.machines}, {"applications", summary.applications},
        {"current", summary.current},   {"behind", summary.behind},
        {"failed", summary.failed},     {"restartNeeded", summary.restartNeeded},
        {"deferred", summary.deferred},
    };
    out += "{";
    bool first = true;
    for (const auto& [key, count] : counts) {
        out += first ? "" : ", ";
        first = false;
        appendKey(out, key);
        out += std::to_string(count);
    }
    out += "}";
}

void appendApplication(std::string& out, const FleetApplication& application) {
    out += "{";
    appendKey(out, "name");
    AppendJsonString(out, application.name);
    out += ", ";
    appendKey(out, "file");
    AppendJsonString(out, application.file);
    out += ", ";
    appendKey(out, "latestVersion");
    appendTextOrNull(out, application.latestVersion);
    out += ", ";
    appendKey(out, "machines");
    out += "{";
    // Writes one key per CellState in enum order, each named by CellStateName, so all six appear
    // even with a count of 0.
    for (std::size_t state = 0; state < kCellStateCount; ++state) {
        out += state == 0 ? "" : ", ";
        appendKey(out, CellStateName(static_cast<CellState>(state)));
        out += std::to_string(application.machines[state]);
    }
    out += "}}";
}

void appendCell(std::string& out, const std::string& file, const FleetCell& cell) {
    out += "{";
    appendKey(out, "file");
    AppendJsonString(out, file);
    out += ", ";
    appendKey(out, "state");
    AppendJsonString(out, CellStateName(cell.state));
    out += ", ";
    appendKey(out, "installedVersion");
    appendTextOrNull(out, cell.installedVersion);
    out += ", ";
    appendKey(out, "message");
    // message is always written as a string, even when empty, unlike installedVersion.
    AppendJsonString(out, cell.message);
    out += ", ";
    appendKey(out, "exitCode");
    appendIntegerOrNull(out, cell.exitCode);
    out += ", ";
    appendKey(out, "runningPrograms");
    out += "[";
    for (std::size_t i = 0; i < cell.runningPrograms.size(); ++i) {
        out += i == 0 ? "" : ", ";
        AppendJsonString(out, cell.runningPrograms[i]);
    }
    out += "]}";
}

void appendMachine(std::string& out, const FleetMachine& machine,
                   const std::vector<FleetApplication>& applications) {
    out += "{";
    appendKey(out, "machine");
    AppendJsonString(out, machine.machine);
    out += ", ";
    appendKey(out, "prefix");
    appendTextOrNull(out, machine.prefix);
    out += ", ";
    appendKey(out, "storeVersion");
    appendTextOrNull(out, machine.storeVersion);
    out += ", ";
    appendKey(out, "listTime");
    // listTime is null without a list, whatever listTime holds.
    appendTextOrNull(out, machine.hasList ? machine.listTime : "");
    out += ", ";
    appendKey(out, "lastRun");
    // Without a report, the whole lastRun is null rather than an object of empty fields.
    if (machine.hasReport) {
        out += "{";
        appendKey(out, "time");
        appendTextOrNull(out, machine.reportTime);
        out += ", ";
        appendKey(out, "command");
        AppendJsonString(out, machine.command);
        out += ", ";
        appendKey(out, "outcome");
        AppendJsonString(out, machine.outcome);
        out += ", ";
        appendKey(out, "exitCode");
        appendIntegerOrNull(out, machine.exitCode);
        out += ", ";
        appendKey(out, "restartNeeded");
        out += machine.restartNeeded ? "true" : "false";
        out += "}";
    } else {
        out += "null";
    }
    // The line breaks and indents put each cell on its own line under its machine.
    out += ",\n      ";
    appendKey(out, "applications");
    out += "[";
    for (std::size_t column = 0; column < machine.cells.size(); ++column) {
        out += column == 0 ? "\n        " : ",\n        ";
        // Cells are paired with the fleet's applications by position, so cells must not outnumber
        // applications.
        appendCell(out, applications[column].file, machine.cells[column]);
    }
    out += machine.cells.empty() ? "]}" : "\n      ]}";
}

} // namespace

std::string FleetJson(const Fleet& fleet, const std::string& time) {
    std::string out = "{\n  ";
    appendKey(out, "format");
    AppendJsonString(out, kFleetFormat);
    out += ",\n  ";
    appendKey(out, "version");
    out += std::to_string(kFleetFormatVersion);
    out += ",\n  ";
    appendKey(out, "time");
    AppendJsonString(out, time);
    out += ",\n  ";
    appendKey(out, "summary");
    appendSummary(out, fleet.summary);
    out += ",\n  ";
    appendKey(out, "applications");
    out += "[";
    for (std::size_t i = 0; i < fleet.applications.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        appendApplication(out, fleet.applications[i]);
    }
    // An empty array stays "[]" on its key's line; a filled one closes on its own line at the
    // outer indent.
    out += fleet.applications.empty() ? "],\n  " : "\n  ],\n  ";
    appendKey(out, "machines");
    out += "[";
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        appendMachine(out, fleet.machines[i], fleet.applications);
    }
    out += fleet.machines.empty() ? "],\n  " : "\n  ],\n  ";
    appendKey(out, "unread");
    out += "[";
    for (std::size_t i = 0; i < fleet.unread.size(); ++i) {
        out += i == 0 ? "\n    {" : ",\n    {";
        appendKey(out, "file");
        AppendJsonString(out, fleet.unread[i].source);
        out += ", ";
        appendKey(out, "reason");
        AppendJsonString(out, fleet.unread[i].reason);
        out += "}";
    }
    // The text ends with a newline after the closing brace.
    out += fleet.unread.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace quenvo::report
