// The report of an unattended run: the exit code that sums it up, and its JSON read back by
// an independent parser.
#include "core/report/run_report.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo::report {
namespace {

// Builds an application report with a fixed name, file and kind, so in the exit-code cases only
// the outcome and the restart flag differ; every other member keeps its default.
ApplicationReport Application(Outcome outcome, bool restartNeeded = false) {
    ApplicationReport application;
    application.name = "Editor";
    application.file = "editor_setup.exe";
    application.kind = "1";
    application.outcome = outcome;
    application.restartNeeded = restartNeeded;
    return application;
}

// One row of the exit-code table: a label streamed into failure messages, the run's applications,
// and the exit code and overall outcome name that run must give.
struct ExitCase {
    const char* what;
    std::vector<ApplicationReport> applications;
    int exitCode;
    const char* outcome;
};

// The expected codes are 0 when nothing failed and no restart is needed, 3010 when any application
// needs a restart, and 1 when any failed. A failure outranks a restart, so Installed-with-restart
// plus Failed gives 1 and "failed", while an empty run gives 0 and "done".
TEST(RunReportTest, TheExitCodeFollowsTheWindowsInstallerConventions) {
    const std::vector<ExitCase> cases = {
        {"nothing to do", {}, 0, "done"},
        {"installed and up to date",
         {Application(Outcome::Installed), Application(Outcome::UpToDate)},
         0,
         "done"},
        {"skipped only", {Application(Outcome::Skipped)}, 0, "done"},
        {"a restart is needed",
         {Application(Outcome::Installed), Application(Outcome::Installed, true)},
         3010,
         "done-restart-needed"},
        {"one failed",
         {Application(Outcome::Installed), Application(Outcome::Failed)},
         1,
         "failed"},
        {"a failure wins over a restart",
         {Application(Outcome::Installed, true), Application(Outcome::Failed)},
         1,
         "failed"},
    };
    // Each case gets a fresh RunReport, so applications from one row never leak into the next;
    // only command and applications are set, and the rest keep their defaults.
    for (const ExitCase& c : cases) {
        RunReport run;
        run.command = "install";
        run.applications = c.applications;
        EXPECT_EQ(RunExitCode(run), c.exitCode) << c.what;
        EXPECT_EQ(OverallOutcome(run), c.outcome) << c.what;
    }
}

// These lowercase, hyphenated names are the ones that appear in the JSON's outcome members.
TEST(RunReportTest, OutcomesHaveTheirEnglishNames) {
    EXPECT_EQ(OutcomeName(Outcome::Installed), "installed");
    EXPECT_EQ(OutcomeName(Outcome::Failed), "failed");
    EXPECT_EQ(OutcomeName(Outcome::UpToDate), "up-to-date");
    EXPECT_EQ(OutcomeName(Outcome::Skipped), "skipped");
}

// Fills every member with values chosen to stress the writer, then reads the text back with
// simdjson rather than the project's own reader, so a matching reader cannot hide a writer bug.
TEST(RunReportTest, TheJsonHoldsEveryMemberAndEscapesWhatItMust) {
    RunReport run;
    run.command = "upgrade";
    run.lastGoodCatalogue = true;
    // The origin's four strings land, in this order, in the machine, time, storeVersion and prefix
    // members checked below.
    run.origin = {"pc-07", "2026-12-17T23:59:05Z", "1.2", "/srv/prefijos/contabilidad"};
    ApplicationReport installed = Application(Outcome::Installed, true);
    // A double quote, a backslash and non-ASCII letters in one name: the round trip only holds if
    // quote and backslash are escaped and the UTF-8 bytes survive.
    installed.name = "Ñandú \"Pro\" \\ 2";
    installed.exitCode = 3010;
    // Five GiB, above 2^32, so the bytes member must be written and read as a 64-bit integer.
    installed.bytes = 5368709120;
    installed.verified = true;
    installed.downloadSeconds = 2.5;
    installed.installSeconds = 12.0625;
    // Newline, tab and the control byte 0x01 must all come back unchanged through the parser.
    installed.message = "línea uno\nlínea\tdos\x01";
    ApplicationReport failed = Application(Outcome::Failed);
    failed.file = "lector.msi";
    failed.kind = "2";
    failed.message = "El instalador no terminó en 3600 s y se detuvo";
    failed.timedOut = true;
    run.applications = {installed, failed};

    const std::string json = RunReportJson(run);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
    EXPECT_EQ(std::string(root["format"].get_string().value()), "quenvo-report");
    EXPECT_EQ(root["version"].get_int64().value(), 1);
    EXPECT_EQ(std::string(root["command"].get_string().value()), "upgrade");
    // The run is "failed" with exit code 1 even though the first application asked for a restart,
    // because the second one failed.
    EXPECT_EQ(std::string(root["outcome"].get_string().value()), "failed");
    EXPECT_EQ(root["exitCode"].get_int64().value(), 1);
    EXPECT_TRUE(root["lastGoodCatalogue"].get_bool().value());
    EXPECT_EQ(std::string(root["machine"].get_string().value()), "pc-07");
    EXPECT_EQ(std::string(root["time"].get_string().value()), "2026-12-17T23:59:05Z");
    EXPECT_EQ(std::string(root["storeVersion"].get_string().value()), "1.2");
    EXPECT_EQ(std::string(root["prefix"].get_string().value()), "/srv/prefijos/contabilidad");

    simdjson::dom::array applications = root["applications"].get_array().value();
    ASSERT_EQ(applications.size(), 2U);
    simdjson::dom::element first = applications.at(0).value();
    EXPECT_EQ(std::string(first["name"].get_string().value()), installed.name);
    EXPECT_EQ(std::string(first["file"].get_string().value()), "editor_setup.exe");
    EXPECT_EQ(std::string(first["kind"].get_string().value()), "1");
    EXPECT_EQ(std::string(first["outcome"].get_string().value()), "installed");
    EXPECT_EQ(first["exitCode"].get_int64().value(), 3010);
    EXPECT_TRUE(first["restartNeeded"].get_bool().value());
    EXPECT_FALSE(first["timedOut"].get_bool().value());
    EXPECT_EQ(first["bytes"].get_int64().value(), 5368709120);
    EXPECT_TRUE(first["verified"].get_bool().value());
    EXPECT_DOUBLE_EQ(first["downloadSeconds"].get_double().value(), 2.5);
    // The tolerance accepts 12.062 and 12.063 alike, so the writer may keep three decimals of
    // 12.0625 and round either way; 2.5 is exact in any such form.
    EXPECT_NEAR(first["installSeconds"].get_double().value(), 12.063, 0.0011);
    EXPECT_EQ(std::string(first["message"].get_string().value()), installed.message);
    // Control characters are escaped, UTF-8 passes through as it is.
    EXPECT_NE(json.find("\\u0001"), std::string::npos);
    EXPECT_NE(json.find("Ñandú"), std::string::npos);

    simdjson::dom::element second = applications.at(1).value();
    EXPECT_EQ(std::string(second["outcome"].get_string().value()), "failed");
    // The failed application never set an exit code, and that member is written as JSON null
    // rather than left out.
    EXPECT_TRUE(second["exitCode"].is_null());
    EXPECT_FALSE(second["restartNeeded"].get_bool().value());
    // timedOut is written for every application: false for the first, true here.
    EXPECT_TRUE(second["timedOut"].get_bool().value());
    EXPECT_EQ(std::string(second["message"].get_string().value()), failed.message);
}

// With no applications the writer still closes the array and the object; lastGoodCatalogue
// defaults to false and the outcome is "done", matching the "nothing to do" exit case.
TEST(RunReportTest, AnEmptyRunIsAWholeDocument) {
    RunReport run;
    run.command = "install";
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(RunReportJson(run)).get(root), simdjson::SUCCESS);
    EXPECT_EQ(root["applications"].get_array().value().size(), 0U);
    EXPECT_FALSE(root["lastGoodCatalogue"].get_bool().value());
    EXPECT_EQ(std::string(root["outcome"].get_string().value()), "done");
}

// RFC 3339 in UTC as readers of many machines' reports sort it: fixed width, to the second.
// A run that stopped before its applications says how it ended and why; a dry run that
// would install ends well.
TEST(RunReportTest, AStoppedRunAndADryRunSayWhatTheyAre) {
    // A run stopped before reaching any application: stoppedWith becomes the exit code as it is, 3
    // here, and the outcome is "failed" although the application list is empty, unlike the empty
    // run above.
    RunReport stopped;
    stopped.command = "install";
    stopped.stoppedWith = 3;
    stopped.message = "No hay un catálogo de aplicaciones que usar.";
    EXPECT_EQ(RunExitCode(stopped), 3);
    EXPECT_EQ(OverallOutcome(stopped), "failed");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(RunReportJson(stopped)).get(root), simdjson::SUCCESS);
    EXPECT_EQ(root["exitCode"].get_int64().value(), 3);
    EXPECT_EQ(std::string(root["message"].get_string().value()), stopped.message);
    // dryRun is written even when false.
    EXPECT_FALSE(root["dryRun"].get_bool().value());

    RunReport dry;
    dry.command = "upgrade";
    dry.dryRun = true;
    // WouldInstall counts as success, so a dry run with pending installs still exits 0.
    dry.applications = {Application(Outcome::WouldInstall), Application(Outcome::UpToDate)};
    EXPECT_EQ(RunExitCode(dry), 0);
    EXPECT_EQ(OutcomeName(Outcome::WouldInstall), "would-install");
    simdjson::dom::parser again;
    ASSERT_EQ(again.parse(RunReportJson(dry)).get(root), simdjson::SUCCESS);
    EXPECT_TRUE(root["dryRun"].get_bool().value());
    // A run with no message set writes the member as an empty string, not null.
    EXPECT_EQ(std::string(root["message"].get_string().value()), "");
}

// Uninstall outcomes count like install ones. Uninstalled plus NotInstalled gives 0, a restart
// flag on one raises it to 3010, and an added failure raises it to 1. The checks run in that order
// on the same report, each change building on the previous one.
TEST(RunReportTest, UninstallOutcomes) {
    EXPECT_EQ(OutcomeName(Outcome::Uninstalled), "uninstalled");
    EXPECT_EQ(OutcomeName(Outcome::NotInstalled), "not-installed");
    EXPECT_EQ(OutcomeName(Outcome::WouldUninstall), "would-uninstall");
    RunReport run;
    run.command = "uninstall";
    run.applications = {Application(Outcome::Uninstalled), Application(Outcome::NotInstalled)};
    EXPECT_EQ(RunExitCode(run), 0);
    run.applications[0].restartNeeded = true;
    EXPECT_EQ(RunExitCode(run), 3010);
    run.applications.push_back(Application(Outcome::Failed));
    EXPECT_EQ(RunExitCode(run), 1);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(RunReportJson(run)).get(root), simdjson::SUCCESS);
    EXPECT_EQ(std::string(root["command"].get_string().value()), "uninstall");
    // The version stays 1 for the uninstall command as well.
    EXPECT_EQ(root["version"].get_int64().value(), 1);
    EXPECT_EQ(std::string(root["applications"].at(0)["outcome"].get_string().value()),
              "uninstalled");
    EXPECT_EQ(std::string(root["applications"].at(1)["outcome"].get_string().value()),
              "not-installed");
}

// Each case is a UTC day plus a time of day; the leap day makes the date arithmetic handle
// February 29.
TEST(RunReportTest, TimesAreWrittenInRfc3339Utc) {
    using namespace std::chrono;
    const struct {
        sys_days day;
        seconds time;
        const char* text;
    } cases[] = {
        {sys_days{year{1970} / 1 / 1}, seconds{0}, "1970-01-01T00:00:00Z"},
        {sys_days{year{2024} / 2 / 29}, hours{23} + minutes{59} + seconds{59},
         "2024-02-29T23:59:59Z"},
        {sys_days{year{2026} / 12 / 7}, hours{8} + minutes{5} + seconds{3}, "2026-12-07T08:05:03Z"},
    };
    for (const auto& c : cases) {
        // Parts of a second are cut off, never rounded up into the next second.
        EXPECT_EQ(Rfc3339Utc(c.day + c.time + milliseconds{999}), c.text);
    }
}

} // namespace
} // namespace quenvo::report
