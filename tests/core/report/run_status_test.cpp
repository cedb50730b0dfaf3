// What "status" tells from a folder of reports and a schedule: the newest readable report,
// its applications by outcome, and the JSON read back by an independent parser.
#include "core/report/report_folder.h"
#include "core/report/run_report.h"
#include "core/report/run_status.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <string>

namespace quenvo::report {
namespace {

namespace fs = std::filesystem;
using test::SandboxTest;

// Builds an application whose file is its name plus ".zip", so the file member can be checked from
// the name alone; only a Failed one gets a message, so the status test can see that message
// carried through.
ApplicationReport Application(const std::string& name, Outcome outcome) {
    ApplicationReport application;
    application.name = name;
    application.file = name + ".zip";
    application.kind = "2";
    application.outcome = outcome;
    if (outcome == Outcome::Failed) {
        application.message = "El instalador terminó con el código 1603.";
    }
    return application;
}

// Writes a whole report with RunReportJson, the same writer a run uses; the time given becomes the
// origin's time, which ReadLastRun reports back as LastRun::time.
std::string Report(const std::string& time, std::vector<ApplicationReport> applications) {
    RunReport run;
    run.origin = {"equipo", time, "1.0", ""};
    run.command = "upgrade";
    run.applications = std::move(applications);
    return RunReportJson(run);
}

// Each test gets its own sandbox, and SetUp creates its reports folder first, so tests can write
// report files straight into it.
class RunStatusTest : public SandboxTest {
  protected:
    std::string folder() const { return sandbox.path("reports"); }
    void SetUp() override { fs::create_directories(folder()); }
};

TEST_F(RunStatusTest, TheLastRunIsTheNewestReportThatCanBeRead) {
    sandbox.write("reports/quenvo-report-20261217-030000.json",
                  Report("2026-12-17T03:00:00Z", {Application("Viejo", Outcome::Installed)}));
    sandbox.write("reports/quenvo-report-20261218-030000.json",
                  Report("2026-12-18T03:00:00Z", {Application("Editor", Outcome::Installed),
                                                  Application("Visor", Outcome::Failed),
                                                  Application("Notas", Outcome::UpToDate),
                                                  Application("Reloj", Outcome::Installed)}));
    // A run that is still going has reserved its name, and one file is damaged.
    sandbox.write("reports/quenvo-report-20261219-030000.json", "");
    sandbox.write("reports/quenvo-report-20261219-030000-2.json", "{\"format\": \"quenvo-rep");

    // The two newest names hold an empty file and a truncated one; neither parses, so the reader
    // falls back to the newest file that does.
    const std::optional<LastRun> last = ReadLastRun(folder());
    ASSERT_TRUE(last);
    EXPECT_EQ(fs::path(last->report).filename(), "quenvo-report-20261218-030000.json");
    EXPECT_EQ(last->time, "2026-12-18T03:00:00Z");
    EXPECT_EQ(last->outcome, "failed");
    EXPECT_EQ(last->exitCode, 1);
    // installed keeps the report's order and holds only Installed applications. Notas, up to date,
    // is in none of the lists checked here, and Visor goes to failed.
    ASSERT_EQ(last->installed.size(), 2U);
    EXPECT_EQ(last->installed[0].name, "Editor");
    EXPECT_EQ(last->installed[1].name, "Reloj");
    ASSERT_EQ(last->failed.size(), 1U);
    EXPECT_EQ(last->failed[0].message, "El instalador terminó con el código 1603.");
    EXPECT_TRUE(last->deferred.empty());
}

// notes.json is a valid report, but its name lacks the report prefix, so it is not considered; a
// folder that does not exist also gives no last run rather than an error.
TEST_F(RunStatusTest, NoReportNoLastRun) {
    sandbox.write("reports/notes.json", Report("2026-12-18T03:00:00Z", {}));
    EXPECT_FALSE(ReadLastRun(folder()));
    EXPECT_FALSE(ReadLastRun(sandbox.path("missing")));
}

TEST_F(RunStatusTest, TheJsonNamesTheFormatAndLeavesAnUnknownRestartOut) {
    sandbox.write("reports/quenvo-report-20261218-030000.json",
                  Report("2026-12-18T03:00:00Z", {Application("Editor \"Pro\"", Outcome::Installed),
                                                  Application("Visor", Outcome::Failed)}));
    RunStatus status;
    status.lastRun = ReadLastRun(folder());
    status.schedule =
        schedule::Schedule{schedule::Frequency::Weekly, schedule::Weekday::Monday, 3, 0, 30};
    // nextRun holds seconds since the epoch and is written out as RFC 3339 UTC text.
    status.nextRun = 1797564005;

    simdjson::dom::parser parser;
    const std::string json = RunStatusJson(status);
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
    EXPECT_EQ(std::string_view(root["format"]), "quenvo-status");
    EXPECT_EQ(int64_t(root["version"]), 1);
    EXPECT_EQ(std::string_view(root["nextRun"]), "2026-12-18T03:20:05Z");
    EXPECT_EQ(std::string_view(root["schedule"]["day"]), "mon");
    EXPECT_EQ(std::string_view(root["lastRun"]["outcome"]), "failed");
    EXPECT_EQ(std::string_view(root["lastRun"]["installed"].at(0)["name"]), "Editor \"Pro\"");
    EXPECT_EQ(std::string_view(root["lastRun"]["failed"].at(0)["file"]), "Visor.zip");
    EXPECT_EQ(root["lastRun"]["deferred"].get_array().size(), 0U);
    // An unset restartPending is left out of the object, not written as null or false; once it is
    // set to true, it appears.
    EXPECT_EQ(root["restartPending"].error(), simdjson::NO_SUCH_FIELD);

    status.restartPending = true;
    ASSERT_EQ(parser.parse(RunStatusJson(status)).get(root), simdjson::SUCCESS);
    EXPECT_TRUE(bool(root["restartPending"]));

    // A default status writes lastRun, nextRun and schedule as null; each member stays in the
    // object even with nothing to report.
    const RunStatus nothing;
    ASSERT_EQ(parser.parse(RunStatusJson(nothing)).get(root), simdjson::SUCCESS);
    EXPECT_TRUE(root["lastRun"].is_null());
    EXPECT_TRUE(root["nextRun"].is_null());
    EXPECT_TRUE(root["schedule"].is_null());
}

} // namespace
} // namespace quenvo::report
