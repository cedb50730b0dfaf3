/*
 * Runs the schedule and status console commands on top of the schedule, restart and report
 * modules, each returning an exit code. Show and status read the installed schedule with the
 * current time, so its next run can be worked out, and print either a JSON document on standard
 * output or Spanish lines on standard error.
 */
#include "cli/schedule_commands.h"

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/common/json_text.h"
#include "core/report/run_origin.h"
#include "core/report/run_status.h"
#include "core/restart/pending_restart.h"
#include "core/schedule/scheduled_runs.h"
#include "platform/folders.h"

#include <chrono>
#include <ctime>

namespace quenvo::cli {

namespace {

// Every line of the change is said, even when it failed, so the person sees why before the exit
// code reports it.
int finish(const schedule::ScheduleChange& change) {
    for (const std::string& line : change.lines) {
        Say(line);
    }
    return change.done ? kExitDone : kExitFailed;
}

// Turns a time_t into RFC 3339 UTC text for the JSON document; the person's lines use local time
// instead.
std::string utcText(std::time_t when) {
    return report::Rfc3339Utc(std::chrono::system_clock::from_time_t(when));
}

} // namespace

int ScheduleSetCommand(const schedule::Schedule& schedule) {
    return finish(schedule::SetSchedule(schedule, std::time(nullptr)));
}

int ScheduleShowCommand(bool json) {
    std::string error;
    const std::optional<schedule::InstalledSchedule> installed =
        schedule::ReadSchedule(std::time(nullptr), error);
    // A read error is told apart from no schedule: a set error fails the command, while an empty
    // optional with no error means none is installed.
    if (!error.empty()) {
        Say("No se pudo leer la programación: " + error + ".");
        return kExitFailed;
    }
    if (json) {
        // Each missing piece becomes null rather than being left out, so with no schedule at all,
        // schedule, where and nextRun are all null and the exit is still done.
        std::string out = "{\"format\": \"quenvo-schedule\", \"version\": 1, \"schedule\": ";
        out += installed && installed->schedule ? schedule::ScheduleJson(*installed->schedule)
                                                : std::string("null");
        out += ", \"where\": " + (installed ? JsonString(installed->where) : std::string("null"));
        out += ", \"nextRun\": " + (installed && installed->nextRun
                                        ? JsonString(utcText(*installed->nextRun))
                                        : std::string("null"));
        out += "}\n";
        Print(out);
        return kExitDone;
    }
    if (!installed) {
        Say("No hay ninguna programación («quenvo-cli schedule set» la crea).");
        return kExitDone;
    }
    if (installed->schedule) {
        Say("Programación: " + schedule::ScheduleText(*installed->schedule) + ".");
    } else {
        Say("Hay una programación que Quenvo no escribió así; no se puede leer su horario.");
    }
    Say("Guardada en «" + installed->where + "».");
    if (installed->nextRun) {
        Say("Próxima ejecución: " + report::LocalTimeText(*installed->nextRun) + ".");
    }
    return kExitDone;
}

int ScheduleRemoveCommand() {
    return finish(schedule::RemoveSchedule());
}

int StatusCommand(Store& store, bool json, const std::string& reportFolder) {
    report::RunStatus status;
    status.restartPending = IsRestartPending(store.statePath());
    const platform::PreparedFolder reports = platform::prepareReportFolder(reportFolder);
    if (reports.usable()) {
        status.lastRun = report::ReadLastRun(reports.path);
    } else {
        Say("No se leen los informes: " + reports.error + ".");
    }
    std::string error;
    if (const std::optional<schedule::InstalledSchedule> installed =
            schedule::ReadSchedule(std::time(nullptr), error)) {
        status.schedule = installed->schedule;
        status.scheduleWhere = installed->where;
        status.nextRun = installed->nextRun;
    } else if (!error.empty()) {
        Say("No se pudo leer la programación: " + error + ".");
    }
    if (json) {
        Print(report::RunStatusJson(status));
    } else {
        for (const std::string& line : report::RunStatusLines(status)) {
            Say(line);
        }
    }
    return kExitDone;
}

} // namespace quenvo::cli
