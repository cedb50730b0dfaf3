/*
 * Sets, reads back and removes the unattended update's schedule. Each call picks one of two back
 * ends by whether the platform has a task scheduler: a Task Scheduler task at a fixed folder and
 * name, or systemd service and timer files in the unit folder the platform reports. Because all
 * three entry points use the same test, a read or a removal reaches what a set installed. Setting
 * prepares the report folder before writing anything. Reading turns what is installed back into a
 * Schedule and a next start. Each result carries Spanish lines for a person, and a failure ends
 * the work at its first failing step with done false.
 */
#include "core/schedule/scheduled_runs.h"

#include "core/common/file_replacement.h"
#include "core/schedule/next_run.h"
#include "core/schedule/systemd_units.h"
#include "core/schedule/task_definition.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/scheduled_task.h"
#include "platform/service_manager.h"
#include "platform/wine_prefix.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <variant>

namespace quenvo::schedule {

namespace {

namespace fs = std::filesystem;

// A lone "/" is kept so that the root stays the root; "/var/x//" becomes "/var/x".
std::string withoutFinalSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

// When the local time cannot be converted, "2000-01-01" is returned instead, so the task still
// gets a date.
std::string localDate(std::time_t now) {
    std::tm local{};
    if (!platform::localTime(now, local)) {
        return "2000-01-01";
    }
    // Sixteen bytes hold the ten characters of "YYYY-MM-DD" and the terminator.
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
    return text.data();
}

// This is the path shown to the person and stored as InstalledSchedule::where.
std::string taskPath() {
    return std::string(kTaskFolder) + "\\" + kTaskName;
}

// "systemctl --user" for the user's units, "systemctl" for the system's.
std::string systemctl(const platform::UnitFolder& place) {
    return place.systemWide ? "systemctl" : "systemctl --user";
}

// A failed change has done false and exactly one line, which gives the reason.
ScheduleChange failure(std::string line) {
    return {false, {std::move(line)}};
}

ScheduleChange setTask(const Schedule& schedule, std::time_t now) {
    // Made now, by the administrator who schedules, with the store's protected list, so that
    // the first run as SYSTEM finds it ready.
    const platform::PreparedFolder reports = platform::prepareReportFolder({});
    if (!reports.usable()) {
        return failure("No se programó la actualización: " + reports.error + ".");
    }
    const platform::ScheduledTask task =
        TaskDefinition(schedule, platform::programFolder(), localDate(now));
    // A non-empty error means the task was not registered.
    const platform::TaskRegistration registration = platform::registerScheduledTask(task);
    if (!registration.error.empty()) {
        return failure("No se programó la actualización: " + registration.error + ".");
    }
    ScheduleChange change{true,
                          {"Programada la actualización: " + ScheduleText(schedule) + ".",
                           "Tarea «" + taskPath() +
                               "» del Programador de tareas, como SYSTEM; los informes quedan "
                               "en «" +
                               reports.path + "»."}};
    // Task members the scheduler did not keep do not fail the change; each one becomes its own
    // warning line, and done stays true.
    for (const std::string& member : registration.notKept) {
        change.lines.push_back("Aviso: el Programador de tareas de este sistema no guardó " +
                               member + ".");
    }
    return change;
}

// The steps run in order: find the unit folder, prepare the reports, resolve the Wine prefix,
// build and validate the units, then write the files. Nothing is enabled here; the systemctl
// commands are only shown to the person.
ScheduleChange setUnits(const Schedule& schedule) {
    const platform::UnitFolder place = platform::systemdUnitFolder();
    if (place.path.empty()) {
        return failure("No se programó la actualización: no hay una carpeta personal donde "
                       "escribir las unidades de systemd.");
    }
    const platform::PreparedFolder reports = platform::prepareReportFolder({});
    if (!reports.usable()) {
        return failure("No se programó la actualización: " + reports.error + ".");
    }
    std::error_code error;
    // The prefix is made absolute against the current directory and lexically normalised, so
    // "pfx/" run from "/home/u" becomes "/home/u/pfx".
    const std::string prefix = withoutFinalSeparators(
        fs::absolute(fs::path(platform::winePrefix()), error).lexically_normal().string());
    // SystemdUnits refuses relative paths and text a unit cannot hold, and returns a Spanish
    // reason that is passed on here.
    const auto units = SystemdUnits(schedule, {platform::programFolder() + "quenvo-cli", prefix,
                                               withoutFinalSeparators(reports.path)});
    if (const std::string* why = std::get_if<std::string>(&units)) {
        return failure("No se programó la actualización: " + *why + ".");
    }
    const UnitTexts& texts = std::get<UnitTexts>(units);
    // If the folder cannot be created, the file write below fails and reports the path.
    fs::create_directories(fs::path(place.path), error);
    // The service is written before the timer that starts it.
    for (const auto& [name, text] :
         {std::pair{kServiceUnit, &texts.service}, std::pair{kTimerUnit, &texts.timer}}) {
        if (!ReplaceFileContent(place.path + name, *text)) {
            return failure("No se programó la actualización: no se pudo escribir «" + place.path +
                           name + "».");
        }
    }
    ScheduleChange change{true,
                          {"Programada la actualización: " + ScheduleText(schedule) + ".",
                           "Unidades escritas en «" + place.path + "»: " + kServiceUnit + " y " +
                               kTimerUnit + ", para el prefijo «" + prefix + "»."}};
    const std::string enable =
        systemctl(place) + " daemon-reload && " + systemctl(place) + " enable --now " + kTimerUnit;
    // The command is the same in both branches; only the wording changes, depending on whether
    // systemd is running now.
    if (platform::systemdIsRunning()) {
        change.lines.push_back("Para activarla: " + enable);
    } else {
        change.lines.emplace_back("systemd no está en marcha en este equipo; cuando lo esté, "
                                  "actívela con:");
        change.lines.push_back("  " + enable);
    }
    // A user's units run only while a session is open unless lingering is enabled, so that command
    // is suggested only for user units.
    if (!place.systemWide) {
        change.lines.emplace_back("Para que se ejecute también sin una sesión abierta: "
                                  "loginctl enable-linger");
    }
    return change;
}

// Nothing is returned when the platform finds no task or reports an error, and the error text is
// filled in by the platform. The schedule is empty when the task is not one this code writes. The
// scheduler's own next run time is preferred when it gives one.
std::optional<InstalledSchedule> readTask(std::time_t now, std::string& error) {
    const std::optional<platform::RegisteredTask> registered =
        platform::readScheduledTask(kTaskFolder, kTaskName, error);
    if (!registered) {
        return std::nullopt;
    }
    InstalledSchedule installed;
    installed.where = taskPath();
    installed.schedule = ScheduleOfTask(registered->task);
    installed.unread = registered->unread;
    if (registered->nextRunTime) {
        installed.nextRun = static_cast<std::time_t>(*registered->nextRunTime);
    } else if (installed.schedule) {
        // Computed as the scheduler would where it does not say.
        installed.nextRun = NextRun(*installed.schedule, now);
    }
    return installed;
}

// Only the timer file is read, because it alone holds the calendar and the delay. A missing timer
// returns nothing with `error` left empty, which means there is no schedule.
std::optional<InstalledSchedule> readUnits(std::time_t now, std::string& error) {
    const platform::UnitFolder place = platform::systemdUnitFolder();
    if (place.path.empty()) {
        return std::nullopt;
    }
    const std::string timer = place.path + kTimerUnit;
    std::error_code statusError;
    // symlink_status counts a link as present even when its target is gone. A status error also
    // makes exists false, so the timer is treated as absent.
    if (!fs::exists(fs::symlink_status(fs::path(timer), statusError))) {
        return std::nullopt;
    }
    std::ifstream in(timer, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        error = "no se pudo leer «" + timer + "»";
        return std::nullopt;
    }
    InstalledSchedule installed;
    installed.where = timer;
    installed.schedule = ScheduleOfTimer(text.str());
    if (installed.schedule) {
        // systemd is not asked for the next start here; the time is computed locally and leaves
        // out the random delay.
        installed.nextRun = NextRun(*installed.schedule, now);
    }
    return installed;
}

ScheduleChange removeTask() {
    std::string error;
    if (!platform::removeScheduledTask(kTaskFolder, kTaskName, error)) {
        return failure("No se quitó la programación: " + error + ".");
    }
    return {true, {"Quitada la programación: la tarea «" + taskPath() + "» ya no existe."}};
}

ScheduleChange removeUnits() {
    const platform::UnitFolder place = platform::systemdUnitFolder();
    if (place.path.empty()) {
        return {true, {"No había ninguna programación."}};
    }
    bool any = false;
    // The link that "enable" made goes too, so that systemd is not left pointing at nothing;
    // it is removed as the link it is.
    for (const std::string& path : {place.path + "timers.target.wants/" + kTimerUnit,
                                    place.path + kTimerUnit, place.path + kServiceUnit}) {
        std::error_code error;
        if (fs::remove(fs::path(path), error)) {
            any = true;
        } else if (error) {
            return failure("No se quitó la programación: no se pudo borrar «" + path + "».");
        }
    }
    // When none of the three paths existed, the result counts as done, matching RemoveSchedule's
    // promise for an empty machine.
    if (!any) {
        return {true, {"No había ninguna programación."}};
    }
    ScheduleChange change{true,
                          {std::string("Quitada la programación: se borraron ") + kServiceUnit +
                           " y " + kTimerUnit + " de «" + place.path + "»."}};
    // The commands to stop the timer and reload systemd are shown only when systemd is running.
    if (platform::systemdIsRunning()) {
        change.lines.push_back("Para que systemd lo note: " + systemctl(place) + " stop " +
                               kTimerUnit + "; " + systemctl(place) + " daemon-reload");
    }
    return change;
}

} // namespace

// The same platform test appears in all three entry points, which keeps the back end the same for
// setting, reading and removing.
ScheduleChange SetSchedule(const Schedule& schedule, std::time_t now) {
    return platform::hasTaskScheduler() ? setTask(schedule, now) : setUnits(schedule);
}

std::optional<InstalledSchedule> ReadSchedule(std::time_t now, std::string& error) {
    return platform::hasTaskScheduler() ? readTask(now, error) : readUnits(now, error);
}

ScheduleChange RemoveSchedule() {
    return platform::hasTaskScheduler() ? removeTask() : removeUnits();
}

} // namespace quenvo::schedule
