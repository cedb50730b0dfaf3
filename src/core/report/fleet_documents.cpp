/*
 * Turns one file's text into a FleetDocument, or into a Spanish sentence saying why the file was
 * refused. ReadFleetDocument parses the text with simdjson and takes the kind from "format". It
 * then requires that kind's exact version and an "applications" array, and copies the origin, the
 * report-only fields and one entry per application. The helpers treat a member that is missing or
 * of the wrong JSON type as absent, so only ReadFleetDocument's own checks can refuse a file.
 */
#include "core/report/fleet_documents.h"

#include "core/inventory/application_list.h"
#include "core/report/run_report.h"

#include <simdjson.h>

namespace quenvo::report {

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Empty when the member is missing or is not a string, which reads the same as an empty string.
std::string textMember(const object& source, std::string_view key) {
    std::string_view text;
    if (source.at_key(key).get_string().get(text) != simdjson::SUCCESS) {
        return {};
    }
    return std::string(text);
}

// Unset when the member is missing or is not a JSON integer, so a value such as 1.0 counts as
// absent.
std::optional<std::int64_t> integerMember(const object& source, std::string_view key) {
    std::int64_t number = 0;
    if (source.at_key(key).get_int64().get(number) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return number;
}

FleetDocumentEntry readEntry(const object& source) {
    FleetDocumentEntry entry;
    entry.name = textMember(source, "name");
    entry.file = textMember(source, "file");
    entry.latestVersion = textMember(source, "latestVersion");
    entry.message = textMember(source, "message");
    std::string_view installed;
    // Unlike the other texts, installedVersion stays unset when absent or not a string, so a
    // present empty string is kept apart from no version at all.
    if (source.at_key("installedVersion").get_string().get(installed) == simdjson::SUCCESS) {
        entry.installedVersion = std::string(installed);
    }
    // Only codes from 0 to UINT32_MAX are kept: -1 or 4294967296 leave exitCode unset rather than
    // wrapping in the cast.
    if (const std::optional<std::int64_t> code = integerMember(source, "exitCode");
        code && *code >= 0 && *code <= UINT32_MAX) {
        entry.exitCode = static_cast<std::uint32_t>(*code);
    }
    bool restart = false;
    if (source.at_key("restartNeeded").get_bool().get(restart) == simdjson::SUCCESS) {
        entry.restartNeeded = restart;
    }
    simdjson::dom::array programs;
    if (source.at_key("runningPrograms").get_array().get(programs) == simdjson::SUCCESS) {
        for (const element program : programs) {
            std::string_view name;
            if (program.get_string().get(name) == simdjson::SUCCESS) {
                entry.runningPrograms.emplace_back(name);
            }
        }
    }
    return entry;
}

} // namespace

std::variant<FleetDocument, FleetDocumentProblem> ReadFleetDocument(std::string_view text) {
    simdjson::dom::parser parser;
    return ReadFleetDocument(text, parser);
}

std::variant<FleetDocument, FleetDocumentProblem> ReadFleetDocument(std::string_view text,
                                                                    simdjson::dom::parser& parser) {
    element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
        return FleetDocumentProblem("No es un documento JSON.");
    }
    object top;
    if (root.get_object().get(top) != simdjson::SUCCESS) {
        return FleetDocumentProblem("No es un informe ni una lista de Quenvo.");
    }
    FleetDocument document;
    const std::string format = textMember(top, "format");
    std::int64_t supported = 0;
    if (format == kRunReportFormat) {
        document.kind = FleetDocumentKind::Report;
        supported = kRunReportFormatVersion;
    } else if (format == kApplicationListFormat) {
        document.kind = FleetDocumentKind::List;
        supported = kApplicationListFormatVersion;
    } else {
        return FleetDocumentProblem("No es un informe ni una lista de Quenvo.");
    }
    element version;
    std::int64_t number = 0;
    // The version must equal the one the kind supports exactly: with supported 1, both a version 2
    // and a string "1" are refused.
    if (top.at_key("version").get(version) != simdjson::SUCCESS ||
        version.get_int64().get(number) != simdjson::SUCCESS || number != supported) {
        // A version that is present is quoted as JSON text, so a string version appears with its
        // quotes; only a missing one reads as "sin indicar".
        const std::string given = top.at_key("version").error() == simdjson::SUCCESS
                                      ? simdjson::to_string(version)
                                      : std::string("sin indicar");
        return FleetDocumentProblem("Es de la versión " + given + " del formato «" + format +
                                    "», y esta versión de Quenvo lee la versión " +
                                    std::to_string(supported) + ".");
    }
    simdjson::dom::array applications;
    // This is checked before any other field is copied, so a document without this array yields
    // nothing at all.
    if (top.at_key("applications").get_array().get(applications) != simdjson::SUCCESS) {
        return FleetDocumentProblem("Le falta la lista de aplicaciones («applications»).");
    }
    document.origin.machine = textMember(top, "machine");
    document.origin.time = textMember(top, "time");
    document.origin.storeVersion = textMember(top, "storeVersion");
    document.origin.prefix = textMember(top, "prefix");
    if (document.kind == FleetDocumentKind::Report) {
        document.command = textMember(top, "command");
        document.outcome = textMember(top, "outcome");
        document.exitCode = integerMember(top, "exitCode");
    }
    for (const element application : applications) {
        object entry;
        // One entry that is not an object refuses the whole document, not only that entry.
        if (application.get_object().get(entry) != simdjson::SUCCESS) {
            return FleetDocumentProblem("Una de sus aplicaciones no es un objeto JSON.");
        }
        document.applications.push_back(readEntry(entry));
        // Reports and lists name this field differently, so the key is chosen by kind and the
        // value is stored in the same place.
        document.applications.back().state =
            textMember(entry, document.kind == FleetDocumentKind::Report ? "outcome" : "state");
    }
    return document;
}

} // namespace quenvo::report
