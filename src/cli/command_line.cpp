/*
 * Builds the console program's command line with CLI11 and runs the one command it names.
 * `RunCommandLine` declares nine subcommands whose options write straight into local request
 * structs and variables, with Spanish labels, help text and usage-error lines. It parses, answers
 * help and version, turns parse errors into exit code `kExitUsage`, then checks the option rules
 * CLI11 is not told about. Only after that does it dispatch. `fleet-report`, `schedule` and
 * `status` run without the run log; every other command opens the run log and logs the store's
 * policy first.
 */
#include "cli/command_line.h"

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/fleet_report.h"
#include "cli/output.h"
#include "cli/report_folder_option.h"
#include "cli/schedule_commands.h"
#include "core/log/run_log.h"
#include "core/policy/policy_reader.h"
#include "platform/folders.h"
#include "quenvo_version.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>

namespace quenvo::cli {

namespace {

// The program's name as it appears in the usage-error lines, the help and the `--version` output.
constexpr const char* kProgram = "quenvo-cli";

// The words CLI11 puts around the options in the help, in the interface's language.
void speakSpanish(CLI::App& app) {
    // One formatter for the whole program; the loop below maps each CLI11 label (left) to the
    // Spanish word shown in its place (right).
    const std::shared_ptr<CLI::Formatter> formatter = std::make_shared<CLI::Formatter>();
    const std::pair<const char*, const char*> labels[] = {
        {"Usage", "Uso"},           {"OPTIONS", "OPCIONES"},       {"SUBCOMMAND", "ORDEN"},
        {"SUBCOMMANDS", "ÓRDENES"}, {"Positionals", "Argumentos"}, {"REQUIRED", "OBLIGATORIO"},
        {"Excludes", "Excluye"},    {"Needs", "Necesita"},         {"TEXT", "TEXTO"},
    };
    for (const auto& [label, text] : labels) {
        formatter->label(label, text);
    }
    app.formatter(formatter);
    // Sets the default group for options added after this call, so it runs before any option or
    // subcommand is declared.
    app.option_defaults()->group("Opciones");
    // Replaces CLI11's own help flag so its description is in Spanish; it lands in the group set
    // just above.
    app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
}

// The text after the first ": ", or all of `text` when there is none; for example "x: a b" gives
// "a b".
std::string afterColon(const std::string& text) {
    const std::size_t colon = text.find(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// A usage error as the user reads it; CLI11's own English text names what it is about.
std::string usageErrorText(const CLI::ParseError& error) {
    // `what` is CLI11's English message, which the branches below cut apart by its fixed wording.
    std::string what = error.what();
    constexpr std::string_view kRequired = " is required";
    // A subcommand's error carries the subcommand's name, not its kind's: told by type.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // The missing-subcommand case is tested first, so its message never reaches the " is
        // required" cut below.
        if (what.find("subcommand") != std::string::npos) {
            return "falta la orden: list, install, upgrade, uninstall, export, download, "
                   "fleet-report, schedule o status";
        }
        // The size test keeps a non-empty name. For example "--to is required" (16 characters)
        // loses its 12-character suffix and gives "falta «--to»".
        if (what.size() > kRequired.size() && what.ends_with(kRequired)) {
            return "falta «" + what.substr(0, what.size() - kRequired.size()) + "»";
        }
        return "falta un argumento obligatorio (" + what + ")";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return "sobran argumentos: " + afterColon(what);
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        // "A excludes B" becomes "«A» y «B» no pueden ir juntos". Without the separator, the error
        // falls through to the plain message at the end.
        const std::size_t excludes = what.find(" excludes ");
        if (excludes != std::string::npos) {
            return "«" + what.substr(0, excludes) + "» y «" +
                   what.substr(excludes + std::string_view(" excludes ").size()) +
                   "» no pueden ir juntos";
        }
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return "un argumento no lleva los valores que debe (" + what + ")";
    }
    // Any other parse error keeps CLI11's own text.
    return what;
}

void sayUsageError(const std::string& text) {
    // Two lines: "quenvo-cli: uso incorrecto: TEXT." followed by a pointer to `--help`.
    Say(std::string(kProgram) + ": uso incorrecto: " + text + ".");
    Say(std::string("Vea «") + kProgram + " --help».");
}

void openRunLog() {
    // Replaces the current run log with one in the platform's run-log folder; called once per run,
    // after parsing.
    SetCurrentRunLog(std::make_shared<RunLog>(platform::runLogFolder()));
}

// The schedule that "schedule set" was given, or the reason (Spanish) it is not one.
std::optional<schedule::Schedule> scheduleFromArguments(const std::string& dailyTime,
                                                        const std::vector<std::string>& weekly,
                                                        const std::string& randomDelay,
                                                        std::string& why) {
    // Checks run in order: the weekly day, then that some time was given, then the HH:MM time,
    // then the random delay. The first failure sets `why` and returns nothing.
    schedule::Schedule wanted;
    std::string time = dailyTime;
    if (!weekly.empty()) {
        // `--weekly` accepts one or two values (see its `expected(1, 2)`). A single value reaches
        // this check and gets the Spanish message instead of CLI11's mismatch error.
        const std::optional<schedule::Weekday> day =
            weekly.size() == 2 ? schedule::ParseWeekday(weekly[0]) : std::nullopt;
        if (!day) {
            why = "«--weekly» lleva un día (mon, tue, wed, thu, fri, sat o sun) y una hora HH:MM";
            return std::nullopt;
        }
        wanted.frequency = schedule::Frequency::Weekly;
        wanted.day = *day;
        time = weekly[1];
    } else if (dailyTime.empty()) {
        why = "indique «--daily HH:MM» o «--weekly DÍA HH:MM»";
        return std::nullopt;
    }
    const std::optional<std::pair<int, int>> clock = schedule::ParseTimeOfDay(time);
    if (!clock) {
        why = "la hora «" + time + "» no es una hora HH:MM entre 00:00 y 23:59";
        return std::nullopt;
    }
    wanted.hour = clock->first;
    wanted.minute = clock->second;
    // Digits accumulate left to right; "12" gives 1, then 12, and an empty delay stays 0. Any
    // non-digit sets -1 and stops. The `minutes <= kMax` guard stops multiplying once the value is
    // past the maximum, so a long digit string gives -1 instead of overflowing.
    int minutes = 0;
    for (const char c : randomDelay) {
        minutes = c >= '0' && c <= '9' && minutes <= schedule::kMaxRandomDelayMinutes
                      ? minutes * 10 + (c - '0')
                      : -1;
        if (minutes < 0) {
            break;
        }
    }
    // Catches the -1 from the loop and a value that passed the maximum on its last digit.
    if (minutes < 0 || minutes > schedule::kMaxRandomDelayMinutes) {
        why = "«--random-delay» lleva un número de minutos entre 0 y " +
              std::to_string(schedule::kMaxRandomDelayMinutes);
        return std::nullopt;
    }
    wanted.randomDelayMinutes = minutes;
    return wanted;
}

} // namespace

// Every option is bound to a local declared in this function, so the values CLI11 writes stay
// alive through the dispatch at the end.
int RunCommandLine(Store& store, const std::vector<std::string>& arguments) {
    CLI::App app(
        "Quenvo sin ventanas: instala, actualiza, desinstala y lista las aplicaciones del catálogo "
        "para herramientas de despliegue.",
        kProgram);
    speakSpanish(app);
    app.set_version_flag("--version", std::string(kProgram) + " " + QUENVO_VERSION,
                         "Muestra la versión y termina");
    // Exactly one top-level subcommand must be given; the dispatch below relies on that.
    app.require_subcommand(1);
    // The footer's exit codes must match the values the commands return; `kExitRestartPending` is
    // the only one inserted from its constant.
    app.footer("Códigos de salida: 0 hecho; 3010 hecho, falta reiniciar; 1 fallaron aplicaciones "
               "o la ejecución no pudo seguir; 2 uso o selección incorrectos; 3 sin catálogo; "
               "1618 otra ejecución en curso; " +
               std::to_string(kExitRestartPending) +
               " el equipo espera un reinicio y la directiva de la organización manda parar.");

    CLI::App* list = app.add_subcommand("list", "Lista las aplicaciones del catálogo y su estado");
    bool json = false;
    list->add_flag("--json", json,
                   "Escribe la lista en JSON («quenvo-list») en la salida estándar");

    CLI::App* install =
        app.add_subcommand("install", "Descarga, verifica e instala aplicaciones sin preguntar");
    InstallRequest request;
    CLI::Option* selection =
        install->add_option("--selection", request.selectionFile, "Un archivo de selección")
            ->type_name("ARCHIVO");
    CLI::Option* files =
        install
            ->add_option("FILENAME", request.files,
                         "Los nombres de archivo de las aplicaciones en el catálogo")
            ->type_name("ARCHIVO");
    // CLI11 rejects a selection file given together with file names. The case where neither is
    // given is checked after parsing.
    selection->excludes(files);
    CLI::Option* installReport =
        install->add_option("--report", request.reportFile, "Escribe el informe en JSON en ARCHIVO")
            ->type_name("ARCHIVO");
    // The folder is turned into a report file name only after parsing, through `ReserveReportIn`.
    std::string installReportFolder;
    install
        ->add_option("--report-dir", installReportFolder,
                     "Escribe el informe en CARPETA con un nombre propio (la hora de inicio) y "
                     "guarda solo los 30 últimos")
        ->type_name("CARPETA")
        ->excludes(installReport);
    install->add_flag("--ignore-unavailable", request.ignoreUnavailable,
                      "Instala las demás aunque el catálogo no ofrezca alguna");
    install->add_flag("--all-users", request.allUsers,
                      "Accesos directos de los programas portables en el escritorio público");
    install
        ->add_option("--source", request.source,
                     "Un espejo de los instaladores (carpeta, recurso compartido o dirección "
                     "HTTP(S)) que se prueba antes que la dirección del catálogo")
        ->type_name("ORIGEN");
    // A single variable serves install, upgrade and uninstall; this is enough because only one
    // subcommand is ever parsed. It starts at the default limit in seconds.
    std::int64_t installerTimeout = install::kDefaultInstallerLimit.count();
    // The lambda captures the variable by reference, so whichever subcommand is parsed writes into
    // the same `installerTimeout`.
    const auto addInstallerTimeout = [&installerTimeout](CLI::App* command) {
        command
            ->add_option("--installer-timeout", installerTimeout,
                         "Segundos que puede durar cada instalador antes de detenerlo con todo lo "
                         "que haya iniciado (0: sin límite; 3600 si no se indica)")
            ->type_name("SEGUNDOS")
            ->check(CLI::Range(std::int64_t{0}, std::int64_t{999999999}));
    };
    addInstallerTimeout(install);
    install->add_flag("--force", request.force,
                      "Instala también las que ya están en la versión del catálogo");
    install->add_flag(
        "--dry-run", request.dryRun,
        "Decide como una ejecución de verdad, sin descargar, iniciar ni cambiar nada");

    CLI::App* upgrade =
        app.add_subcommand("upgrade", "Instala las actualizaciones de las aplicaciones instaladas");
    bool all = false;
    // Marked required, so `upgrade` without `--all` is a usage error; the flag's value is never
    // read afterwards.
    upgrade->add_flag("--all", all, "Todas las actualizaciones que Quenvo ofrece")->required();
    UpgradeRequest upgradeRequest;
    CLI::Option* upgradeReport = upgrade
                                     ->add_option("--report", upgradeRequest.reportFile,
                                                  "Escribe el informe en JSON en ARCHIVO")
                                     ->type_name("ARCHIVO");
    std::string upgradeReportFolder;
    upgrade
        ->add_option("--report-dir", upgradeReportFolder,
                     "Escribe el informe en CARPETA con un nombre propio (la hora de inicio) y "
                     "guarda solo los 30 últimos")
        ->type_name("CARPETA")
        ->excludes(upgradeReport);
    upgrade
        ->add_option("--source", upgradeRequest.source,
                     "Un espejo de los instaladores que se prueba antes que la dirección del "
                     "catálogo")
        ->type_name("ORIGEN");
    addInstallerTimeout(upgrade);
    upgrade->add_flag(
        "--dry-run", upgradeRequest.dryRun,
        "Decide como una ejecución de verdad, sin descargar, iniciar ni cambiar nada");

    CLI::App* uninstall = app.add_subcommand(
        "uninstall", "Desinstala aplicaciones del catálogo o un programa instalado sin preguntar");
    UninstallRequest uninstallRequest;
    CLI::Option* uninstallSelection =
        uninstall
            ->add_option("--selection", uninstallRequest.selectionFile, "Un archivo de selección")
            ->type_name("ARCHIVO");
    CLI::Option* uninstallFiles =
        uninstall
            ->add_option("FILENAME", uninstallRequest.files,
                         "Los nombres de archivo de las aplicaciones en el catálogo")
            ->type_name("ARCHIVO");
    CLI::Option* uninstallProgram =
        uninstall
            ->add_option("--program", uninstallRequest.program,
                         "El nombre exacto de un programa instalado, como lo lista el registro "
                         "(sin distinguir mayúsculas)")
            ->type_name("NOMBRE");
    // Three pairwise exclusions allow at most one of selection file, file names and `--program`;
    // the case with none is checked after parsing.
    uninstallSelection->excludes(uninstallFiles);
    uninstallSelection->excludes(uninstallProgram);
    uninstallFiles->excludes(uninstallProgram);
    uninstall
        ->add_option("--report", uninstallRequest.reportFile,
                     "Escribe el informe en JSON en ARCHIVO")
        ->type_name("ARCHIVO");
    addInstallerTimeout(uninstall);
    uninstall->add_flag("--dry-run", uninstallRequest.dryRun,
                        "Decide como una ejecución de verdad, sin iniciar ni cambiar nada");

    CLI::App* download = app.add_subcommand(
        "download", "Llena un espejo con el catálogo, su lista SHA-256 y los instaladores");
    // `download` reuses the install request type; `--to` fills `source`, which `DownloadCommand`
    // treats as the mirror folder.
    InstallRequest mirror;
    download->add_option("--to", mirror.source, "La carpeta del espejo")
        ->type_name("CARPETA")
        ->required();
    CLI::Option* mirrorSelection =
        download->add_option("--selection", mirror.selectionFile, "Un archivo de selección")
            ->type_name("ARCHIVO");
    CLI::Option* mirrorFiles =
        download
            ->add_option("FILENAME", mirror.files,
                         "Los nombres de archivo de las aplicaciones en el catálogo")
            ->type_name("ARCHIVO");
    mirrorSelection->excludes(mirrorFiles);
    download->add_flag("--ignore-unavailable", mirror.ignoreUnavailable,
                       "Copia las demás aunque el catálogo no ofrezca alguna");
    download->add_option("--report", mirror.reportFile, "Escribe el informe en JSON en ARCHIVO")
        ->type_name("ARCHIVO");

    CLI::App* exportCommand = app.add_subcommand(
        "export", "Guarda una selección de las aplicaciones instaladas del catálogo");
    std::string exportFile;
    exportCommand->add_option("FILE", exportFile, "El archivo de selección que se escribe")
        ->type_name("ARCHIVO")
        ->required();

    CLI::App* fleetReport = app.add_subcommand(
        "fleet-report", "Reúne los informes y las listas de muchos equipos en una página");
    FleetReportRequest fleetRequest;
    CLI::Option* fleetHtml =
        fleetReport->add_option("--html", fleetRequest.htmlFile, "Escribe la página en ARCHIVO")
            ->type_name("ARCHIVO");
    CLI::Option* fleetJson =
        fleetReport
            ->add_option("--json", fleetRequest.jsonFile,
                         "Escribe los mismos datos en JSON («quenvo-fleet») en ARCHIVO")
            ->type_name("ARCHIVO");
    fleetReport
        ->add_option("INPUT", fleetRequest.inputs,
                     "Informes y listas de los equipos, o carpetas que los contienen")
        ->type_name("ENTRADA")
        ->required();

    CLI::App* scheduleCommand = app.add_subcommand(
        "schedule", "Programa la actualización sin atender (upgrade --all) en este equipo");
    // `schedule` without `set`, `show` or `remove` fails parsing; the catch below gives that case
    // its own line.
    scheduleCommand->require_subcommand(1);
    CLI::App* scheduleSet = scheduleCommand->add_subcommand(
        "set", "Programa la actualización, en lugar de la programación anterior");
    std::string dailyTime;
    std::vector<std::string> weekly;
    std::string randomDelay;
    CLI::Option* dailyOption =
        scheduleSet->add_option("--daily", dailyTime, "Todos los días a la hora HH:MM")
            ->type_name("HH:MM");
    CLI::Option* weeklyOption =
        scheduleSet
            ->add_option("--weekly", weekly, "Un día de la semana (mon … sun) a la hora HH:MM")
            ->type_name("DÍA HH:MM")
            ->expected(1, 2);
    dailyOption->excludes(weeklyOption);
    scheduleSet
        ->add_option("--random-delay", randomDelay,
                     "Empieza al azar hasta MINUTOS después de la hora (0 si no se indica)")
        ->type_name("MINUTOS");
    CLI::App* scheduleShow =
        scheduleCommand->add_subcommand("show", "Muestra la programación de este equipo");
    bool scheduleJson = false;
    scheduleShow->add_flag("--json", scheduleJson,
                           "Escribe la programación en JSON («quenvo-schedule») en la salida "
                           "estándar");
    CLI::App* scheduleRemove =
        scheduleCommand->add_subcommand("remove", "Quita la programación de este equipo");

    CLI::App* status = app.add_subcommand(
        "status", "Cuenta la última ejecución programada y cuándo será la próxima");
    bool statusJson = false;
    status->add_flag("--json", statusJson,
                     "Escribe el estado en JSON («quenvo-status») en la salida estándar");
    std::string statusReportFolder;
    status
        ->add_option("--report-dir", statusReportFolder,
                     "La carpeta de los informes (la de Quenvo si no se indica)")
        ->type_name("CARPETA");

    // The nested schedule subcommands get the same group and Spanish help flag as the top-level
    // ones below.
    for (CLI::App* command : {scheduleSet, scheduleShow, scheduleRemove}) {
        command->group("Órdenes");
        command->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
    }

    for (CLI::App* command : {list, install, upgrade, uninstall, exportCommand, download,
                              fleetReport, scheduleCommand, status}) {
        command->group("Órdenes");
        // Made again in the command's own option group, which the program's gave it.
        command->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
    }

    // CLI11's vector form of `parse` reads its arguments from the back, so the list is reversed to
    // keep the user's order.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(success, out, err);
        Print(out.str());
        return code;
    } catch (const CLI::ParseError& error) {
        // `remaining()` holds the arguments CLI11 did not match; the branches use it to name an
        // unknown command.
        const std::vector<std::string> left = app.remaining();
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
            scheduleCommand->parsed() && scheduleCommand->get_subcommands().empty()) {
            sayUsageError("falta la orden de schedule: set, show o remove");
        } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
                   app.get_subcommands().empty() && !left.empty() &&
                   !left.front().starts_with("-")) {
            sayUsageError("la orden «" + left.front() +
                          "» no existe: use list, install, upgrade, uninstall, export, "
                          "download, fleet-report, schedule o status");
        } else {
            sayUsageError(usageErrorText(error));
        }
        // Every parse error ends with the same exit code, whichever message was said.
        return kExitUsage;
    }
    // Rules CLI11 was not given: each of these commands needs at least one way to name its
    // applications.
    if (download->parsed() && mirror.selectionFile.empty() && mirror.files.empty()) {
        sayUsageError("indique «--selection ARCHIVO» o los nombres de archivo de las aplicaciones");
        return kExitUsage;
    }
    if (install->parsed() && request.selectionFile.empty() && request.files.empty()) {
        sayUsageError("indique «--selection ARCHIVO» o los nombres de archivo de las aplicaciones");
        return kExitUsage;
    }

    if (uninstall->parsed() && uninstallRequest.selectionFile.empty() &&
        uninstallRequest.files.empty() && uninstallRequest.program.empty()) {
        sayUsageError("indique «--selection ARCHIVO», los nombres de archivo de las aplicaciones "
                      "o «--program NOMBRE»");
        return kExitUsage;
    }

    // `fleet-report` needs at least one of its two outputs; CLI11 only knew that the two options
    // exist.
    if (fleetReport->parsed()) {
        if (fleetHtml->count() == 0 && fleetJson->count() == 0) {
            sayUsageError("indique «--html ARCHIVO», «--json ARCHIVO» o los dos");
            return kExitUsage;
        }
        // It reads other machines' files and touches nothing of this one: no run to log.
        return FleetReportCommand(fleetRequest);
    }

    // Since a schedule subcommand is required, the case that is neither `show` nor `remove` is
    // `set`. Its values are checked here, and a bad value gives a usage error, not a command
    // failure.
    if (scheduleCommand->parsed()) {
        if (scheduleShow->parsed()) {
            return ScheduleShowCommand(scheduleJson);
        }
        if (scheduleRemove->parsed()) {
            return ScheduleRemoveCommand();
        }
        std::string why;
        const std::optional<schedule::Schedule> wanted =
            scheduleFromArguments(dailyTime, weekly, randomDelay, why);
        if (!wanted) {
            sayUsageError(why);
            return kExitUsage;
        }
        return ScheduleSetCommand(*wanted);
    }
    if (status->parsed()) {
        return StatusCommand(store, statusJson, statusReportFolder);
    }

    // The run log opens only at this point, so help, version, usage errors and the three commands
    // above never create one.
    openRunLog();
    LogPolicy(store.policy());
    if (list->parsed()) {
        return ListCommand(store, json);
    }
    if (install->parsed()) {
        // Seconds from the command line; the help text calls 0 no limit.
        request.installerLimit = std::chrono::seconds(installerTimeout);
        if (!installReportFolder.empty()) {
            // The report name is reserved in the folder before the run; after the run,
            // `KeepLastReports` gets that same path to trim the folder's older reports.
            request.reportFile = ReserveReportIn(installReportFolder);
        }
        const int code = InstallCommand(store, request);
        if (!installReportFolder.empty()) {
            KeepLastReports(request.reportFile);
        }
        return code;
    }
    if (upgrade->parsed()) {
        upgradeRequest.installerLimit = std::chrono::seconds(installerTimeout);
        if (!upgradeReportFolder.empty()) {
            upgradeRequest.reportFile = ReserveReportIn(upgradeReportFolder);
        }
        const int code = UpgradeCommand(store, upgradeRequest);
        if (!upgradeReportFolder.empty()) {
            KeepLastReports(upgradeRequest.reportFile);
        }
        return code;
    }
    if (uninstall->parsed()) {
        uninstallRequest.installerLimit = std::chrono::seconds(installerTimeout);
        // `uninstall` offers no `--report-dir`, so its report file is used as given.
        return UninstallCommand(store, uninstallRequest);
    }
    if (download->parsed()) {
        return DownloadCommand(store, mirror);
    }
    // Every other parsed subcommand has returned by now, so the one left is `export`.
    return ExportCommand(store, exportFile);
}

} // namespace quenvo::cli
