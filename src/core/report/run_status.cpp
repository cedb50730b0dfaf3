/*
 * Builds the status of unattended runs for tools and for people. ReadLastRun walks the report
 * folder newest first, reads each file up to a size limit and parses it as a fleet document. It
 * keeps the first run report it finds and sorts that report's entries into installed, deferred and
 * failed. The caller fills the rest of RunStatus. RunStatusJson and RunStatusLines then render the
 * same fields: the JSON gives the next run in UTC, the lines in local time through LocalTimeText.
 */
#include "core/report/run_status.h"

#include "core/common/json_text.h"
#include "core/report/fleet_documents.h"
#include "core/report/report_folder.h"
#include "core/report/run_origin.h"
#include "platform/clock.h"

#include <array>
#include <chrono>
#include <fstream>
#include <variant>

namespace quenvo::report {

namespace {

// Reports are small; a larger file is not one of ours.
constexpr std::streamsize kMaxReportBytes = 64LL * 1024 * 1024;

std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> buffer{};
    // read fails on the last, short chunk, but gcount still holds its bytes, so the loop takes
    // them before stopping. Example: a 70 000-byte file arrives as 65 536 bytes, then 4 464.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // The size is checked after each chunk, so reading stops within one chunk past the limit
        // and never loads an oversized file whole.
        if (static_cast<std::streamsize>(text.size()) > kMaxReportBytes) {
            return std::nullopt;
        }
    }
    return text;
}

void appendApplications(std::string& out, const char* key,
                        const std::vector<StatusApplication>& applications) {
    // Opens with a comma, so it must follow another member. "message" and "runningPrograms" are
    // left out when empty.
    out += ",\n    ";
    AppendJsonString(out, key);
    out += ": [";
    bool first = true;
    for (const StatusApplication& application : applications) {
        out += first ? "" : ", ";
        first = false;
        out += "{\"name\": " + JsonString(application.name) +
               ", \"file\": " + JsonString(application.file);
        if (!application.message.empty()) {
            out += ", \"message\": " + JsonString(application.message);
        }
        if (!application.runningPrograms.empty()) {
            out += ", \"runningPrograms\": [";
            for (std::size_t i = 0; i < application.runningPrograms.size(); ++i) {
                out += (i > 0 ? ", " : "") + JsonString(application.runningPrograms[i]);
            }
            out += "]";
        }
        out += "}";
    }
    out += "]";
}

std::string names(const std::vector<StatusApplication>& applications) {
    std::string text;
    for (const StatusApplication& application : applications) {
        text += (text.empty() ? "" : ", ") + application.name;
    }
    return text;
}

std::string outcomeWords(const std::string& outcome) {
    if (outcome == "done") {
        return "hecha";
    }
    if (outcome == "done-restart-needed") {
        return "hecha, falta reiniciar";
    }
    if (outcome == "failed") {
        return "con fallos";
    }
    return outcome;
}

} // namespace

std::optional<LastRun> ReadLastRun(const std::string& folder) {
    for (const std::string& path : ReportsNewestFirst(folder)) {
        const std::optional<std::string> text = readSmallFile(path);
        // A file that cannot be read, is over the limit or is empty is passed over for the next
        // older one.
        if (!text || text->empty()) {
            continue;
        }
        const auto read = ReadFleetDocument(*text);
        const FleetDocument* document = std::get_if<FleetDocument>(&read);
        // Text that does not parse, or a document of another kind, is skipped too, so a foreign
        // file with a report name does not stand for the last run.
        if (document == nullptr || document->kind != FleetDocumentKind::Report) {
            continue;
        }
        LastRun run;
        run.report = path;
        run.time = document->origin.time;
        run.command = document->command;
        run.outcome = document->outcome;
        run.exitCode = document->exitCode;
        for (const FleetDocumentEntry& entry : document->applications) {
            StatusApplication application{entry.name, entry.file, entry.message,
                                          entry.runningPrograms};
            // Entries in any other state go into none of the three lists.
            if (entry.state == "installed") {
                run.installed.push_back(std::move(application));
            } else if (entry.state == "deferred") {
                run.deferred.push_back(std::move(application));
            } else if (entry.state == "failed") {
                run.failed.push_back(std::move(application));
            }
        }
        return run;
    }
    return std::nullopt;
}

std::string RunStatusJson(const RunStatus& status) {
    std::string out = "{\n  \"format\": ";
    AppendJsonString(out, kRunStatusFormat);
    out += ",\n  \"version\": " + std::to_string(kRunStatusFormatVersion);
    out += ",\n  \"lastRun\": ";
    if (status.lastRun) {
        const LastRun& run = *status.lastRun;
        out += "{\n    \"time\": " + JsonString(run.time);
        out += ",\n    \"command\": " + JsonString(run.command);
        out += ",\n    \"outcome\": " + JsonString(run.outcome);
        out += ",\n    \"exitCode\": " +
               (run.exitCode ? std::to_string(*run.exitCode) : std::string("null"));
        out += ",\n    \"report\": " + JsonString(run.report);
        appendApplications(out, "installed", run.installed);
        appendApplications(out, "deferred", run.deferred);
        appendApplications(out, "failed", run.failed);
        out += "\n  }";
    } else {
        out += "null";
    }
    out += ",\n  \"schedule\": ";
    // scheduleWhere is not written to the JSON.
    out += status.schedule ? schedule::ScheduleJson(*status.schedule) : std::string("null");
    out += ",\n  \"nextRun\": ";
    // The next run is kept as a time_t and written in UTC, while the lines show it in local time.
    out += status.nextRun
               ? JsonString(Rfc3339Utc(std::chrono::system_clock::from_time_t(*status.nextRun)))
               : std::string("null");
    if (status.restartPending) {
        out += ",\n  \"restartPending\": ";
        out += *status.restartPending ? "true" : "false";
    }
    out += "\n}\n";
    return out;
}

std::vector<std::string> RunStatusLines(const RunStatus& status) {
    std::vector<std::string> lines;
    if (status.lastRun) {
        const LastRun& run = *status.lastRun;
        lines.push_back("Última ejecución: " + run.time + " (" + run.command + "), " +
                        outcomeWords(run.outcome) + ".");
        // Each group gives one line, "ninguna" when it is empty, so all three always appear in
        // this order.
        const std::pair<const char*, const std::vector<StatusApplication>*> groups[] = {
            {"Instaladas", &run.installed},
            {"Aplazadas", &run.deferred},
            {"Fallidas", &run.failed},
        };
        for (const auto& [label, applications] : groups) {
            lines.push_back(
                std::string(label) + ": " +
                (applications->empty() ? std::string("ninguna") : names(*applications)) + ".");
        }
        lines.push_back("Informe: " + run.report);
    } else {
        lines.emplace_back("Última ejecución: no hay ningún informe de una ejecución programada.");
    }
    if (status.schedule) {
        lines.push_back("Programación: " + schedule::ScheduleText(*status.schedule) + ".");
    } else {
        lines.emplace_back("Programación: ninguna («quenvo-cli schedule set» la crea).");
    }
    if (status.nextRun) {
        lines.push_back("Próxima ejecución: " + LocalTimeText(*status.nextRun) + ".");
    }
    // An unknown state gives no line, just as the JSON leaves the member out.
    if (status.restartPending) {
        lines.emplace_back(*status.restartPending ? "Hay un reinicio pendiente."
                                                  : "No hay ningún reinicio pendiente.");
    }
    return lines;
}

std::string LocalTimeText(std::time_t when) {
    std::tm local{};
    // When local time cannot be had, the text falls back to RFC 3339 in UTC, a different shape
    // ending in Z.
    if (!platform::localTime(when, local)) {
        return Rfc3339Utc(std::chrono::system_clock::from_time_t(when));
    }
    std::array<char, 32> text{};
    // Minutes only: seconds are dropped, so 14:05:59 shows as 14:05.
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return text.data();
}

} // namespace quenvo::report
