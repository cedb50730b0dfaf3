// Reading the documents that machines leave on a controller, for the fleet's page: run
// reports ("quenvo-report") and application lists ("quenvo-list"), version 1. Every byte
// read here is outside input: a file that is neither, or of another version, is refused
// with a Spanish reason, never a failure.
#pragma once

#include "core/report/run_origin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace simdjson::dom {
class parser;
}

namespace quenvo::report {

enum class FleetDocumentKind { Report, List };

// One application's line: from a list, its state and versions; from a report, its outcome.
struct FleetDocumentEntry {
    std::string name;
    std::string file;
    // A list's "state" ("installed", "update available", "not installed") or a report's
    // "outcome" ("installed", "failed", "deferred", ...), as written.
    std::string state;
    std::string latestVersion;
    std::optional<std::string> installedVersion;
    std::string message;
    std::optional<std::uint32_t> exitCode;
    bool restartNeeded = false;
    // The programs that kept a deferred update from installing.
    std::vector<std::string> runningPrograms;
};

struct FleetDocument {
    FleetDocumentKind kind = FleetDocumentKind::List;
    // Documents written before they said whose they were have an empty machine and time.
    RunOrigin origin;
    // Reports only.
    std::string command;
    std::string outcome;
    std::optional<std::int64_t> exitCode;
    std::vector<FleetDocumentEntry> applications;
};

// Why a file was not read, in Spanish, as a sentence.
using FleetDocumentProblem = std::string;

std::variant<FleetDocument, FleetDocumentProblem> ReadFleetDocument(std::string_view text);

// The same with a parser that a reader of many documents keeps: its buffers are reused.
std::variant<FleetDocument, FleetDocumentProblem> ReadFleetDocument(std::string_view text,
                                                                    simdjson::dom::parser& parser);

} // namespace quenvo::report
