// The schedule of the unattended update set, shown and removed as systemd units of the user,
// the status that reads the last run's report and the schedule back, and the reports folder
// of "--report-dir": names of their own, the last 30 kept, a folder others may change
// refused.
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/sandbox.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::Contains;

constexpr const char* kUnshare = "/usr/bin/unshare";

class CliScheduleTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        cli.environment["XDG_CONFIG_HOME"] = sandbox.path("config");
        // Root writes the system's units: the program runs as an ordinary user then, in a
        // user namespace of its own, so that the test never touches /etc.
        if (geteuid() == 0) {
            cli.startedThrough = {kUnshare, "--user"};
            if (access(kUnshare, X_OK) != 0 || cli.run({"--version"}).exitCode != 0) {
                GTEST_SKIP() << "as root, the user's units need unshare --user, which is not "
                                "available here";
            }
        }
    }
    std::string units() const { return sandbox.path("config/systemd/user/"); }

    test::CliProcess cli{sandbox};
};

simdjson::dom::element Parse(simdjson::dom::parser& parser, const std::string& json) {
    simdjson::dom::element root;
    EXPECT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
    return root;
}

TEST_F(CliScheduleTest, SetWritesTheUsersUnitsShowReadsThemAndRemoveTakesThemAway) {
    const CliRun set =
        cli.run({"schedule", "set", "--weekly", "tue", "03:30", "--random-delay", "45"});
    ASSERT_EQ(set.exitCode, 0) << set.error;
    const std::string service = test::ReadFile(units() + "quenvo-upgrade.service");
    const std::string timer = test::ReadFile(units() + "quenvo-upgrade.timer");
    EXPECT_TRUE(Contains(service, "Environment=\"WINEPREFIX=" + sandbox.path("prefix") + "\"\n"))
        << service;
    EXPECT_TRUE(Contains(service, "ExecStart=\"" + cli.programFolder() +
                                      "quenvo-cli\" upgrade --all --report-dir \"" +
                                      sandbox.path("state") + "/quenvo/reports\"\n"))
        << service;
    EXPECT_TRUE(Contains(timer, "OnCalendar=Tue *-*-* 03:30:00\n")) << timer;
    EXPECT_TRUE(Contains(timer, "RandomizedDelaySec=2700\n")) << timer;
    EXPECT_TRUE(Contains(set.error, "systemctl --user daemon-reload && systemctl --user enable "
                                    "--now quenvo-upgrade.timer"))
        << set.error;
    EXPECT_TRUE(Contains(set.error, "cada martes a las 03:30")) << set.error;
    // The reports' folder is there, private, before the first run.
    struct stat reports {};
    ASSERT_EQ(stat(sandbox.path("state/quenvo/reports").c_str(), &reports), 0);
    EXPECT_EQ(reports.st_mode & 0777, 0700U);

    simdjson::dom::parser parser;
    const CliRun show = cli.run({"schedule", "show", "--json"});
    ASSERT_EQ(show.exitCode, 0) << show.error;
    simdjson::dom::element root = Parse(parser, show.output);
    EXPECT_EQ(std::string_view(root["format"]), "quenvo-schedule");
    EXPECT_EQ(std::string_view(root["schedule"]["frequency"]), "weekly");
    EXPECT_EQ(std::string_view(root["schedule"]["day"]), "tue");
    EXPECT_EQ(std::string_view(root["schedule"]["time"]), "03:30");
    EXPECT_EQ(int64_t(root["schedule"]["randomDelayMinutes"]), 45);
    const std::string nextRun{std::string_view(root["nextRun"])};
    EXPECT_EQ(nextRun.size(), 20U) << nextRun;

    const CliRun status = cli.run({"status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.error;
    root = Parse(parser, status.output);
    EXPECT_EQ(std::string_view(root["format"]), "quenvo-status");
    EXPECT_EQ(int64_t(root["version"]), 1);
    EXPECT_TRUE(root["lastRun"].is_null());
    EXPECT_EQ(std::string_view(root["nextRun"]), nextRun);
    // A prefix with no marker and a state file with no restart asked for.
    EXPECT_FALSE(bool(root["restartPending"]));

    // Set again: the new schedule replaces the old.
    ASSERT_EQ(cli.run({"schedule", "set", "--daily", "22:05"}).exitCode, 0);
    EXPECT_TRUE(Contains(test::ReadFile(units() + "quenvo-upgrade.timer"),
                         "OnCalendar=*-*-* 22:05:00\nRandomizedDelaySec=0\n"));
    EXPECT_TRUE(Contains(cli.run({"schedule", "show"}).error, "todos los días a las 22:05"));

    // What "enable" links goes with the units.
    fs::create_directories(units() + "timers.target.wants");
    fs::create_symlink(units() + "quenvo-upgrade.timer",
                       units() + "timers.target.wants/quenvo-upgrade.timer");
    const CliRun remove = cli.run({"schedule", "remove"});
    ASSERT_EQ(remove.exitCode, 0) << remove.error;
    for (const char* name : {"quenvo-upgrade.service", "quenvo-upgrade.timer",
                             "timers.target.wants/quenvo-upgrade.timer"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(units() + name))) << name;
    }
    root = Parse(parser, cli.run({"schedule", "show", "--json"}).output);
    EXPECT_TRUE(root["schedule"].is_null());
    EXPECT_TRUE(root["nextRun"].is_null());
    const CliRun again = cli.run({"schedule", "remove"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(Contains(again.error, "No había ninguna programación")) << again.error;
}

TEST_F(CliScheduleTest, APrefixPathAUnitCannotHoldIsRefused) {
    cli.environment["WINEPREFIX"] = sandbox.path("prefix\nExecStartPre=/bin/false");
    const CliRun set = cli.run({"schedule", "set", "--daily", "03:00"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_TRUE(Contains(set.error, "No se programó la actualización")) << set.error;
    EXPECT_FALSE(fs::exists(units() + "quenvo-upgrade.service"));
}

struct UsageCase {
    std::vector<std::string> arguments;
    const char* says;
};

TEST_F(CliScheduleTest, BadSchedulesEndWith2AndSaySoInSpanish) {
    const UsageCase cases[] = {
        {{"schedule", "set", "--daily", "24:00"}, "«24:00» no es una hora"},
        {{"schedule", "set", "--daily", "3"}, "«3» no es una hora"},
        {{"schedule", "set", "--weekly", "lun", "03:00"}, "«--weekly» lleva un día"},
        {{"schedule", "set", "--weekly", "mon"}, "«--weekly» lleva un día"},
        {{"schedule", "set", "--weekly", "mon", "3:60"}, "«3:60» no es una hora"},
        {{"schedule", "set"}, "indique «--daily HH:MM» o «--weekly DÍA HH:MM»"},
        {{"schedule", "set", "--daily", "03:00", "--weekly", "mon", "04:00"},
         "no pueden ir juntos"},
        {{"schedule", "set", "--daily", "03:00", "--random-delay", "1441"}, "entre 0 y 1440"},
        {{"schedule", "set", "--daily", "03:00", "--random-delay", "-5"}, "entre 0 y 1440"},
        {{"schedule", "set", "--daily", "03:00", "--random-delay", "diez"}, "entre 0 y 1440"},
        {{"schedule"}, "falta la orden de schedule: set, show o remove"},
        {{"upgrade", "--all", "--report", "a.json", "--report-dir", "x"}, "no pueden ir juntos"},
    };
    for (const UsageCase& c : cases) {
        const CliRun run = cli.run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.back() << "\n" << run.error;
        EXPECT_TRUE(Contains(run.error, "uso incorrecto")) << run.error;
        EXPECT_TRUE(Contains(run.error, c.says)) << run.error;
    }
    EXPECT_FALSE(fs::exists(units()));
}

class CliReportFolderTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        // No catalogue answers: the run stops with 3 and still leaves its report.
        cli.environment["QUENVO_CATALOG_URL"] =
            "https://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json";
        fs::create_directories(folder());
        fs::permissions(folder(), fs::perms::owner_all);
    }
    std::string folder() const { return sandbox.path("reports"); }
    std::vector<std::string> reports() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("quenvo-report-2")) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::CliProcess cli{sandbox};
};

TEST_F(CliReportFolderTest, EachRunNamesItsReportAndTheLastThirtyAreKept) {
    // 31 runs of another year, and files that are not reports of the store.
    for (int day = 1; day <= 31; ++day) {
        sandbox.write("reports/quenvo-report-202001" + std::string(day < 10 ? "0" : "") +
                          std::to_string(day) + "-030000.json",
                      "{}");
    }
    sandbox.write("reports/notas.txt", "mías");
    sandbox.write("reports/quenvo-report-ultimo.json", "mío");

    for (int run = 0; run < 3; ++run) {
        const CliRun upgrade = cli.run({"upgrade", "--all", "--report-dir", folder()});
        EXPECT_EQ(upgrade.exitCode, 3) << upgrade.error;
    }
    const std::vector<std::string> kept = reports();
    ASSERT_EQ(kept.size(), 30U);
    // The three new ones, named by this year's time, and the newest 27 of the old.
    EXPECT_EQ(kept.front(), "quenvo-report-20200105-030000.json");
    std::vector<std::string> fresh(kept.end() - 3, kept.end());
    for (const std::string& name : fresh) {
        EXPECT_FALSE(name.starts_with("quenvo-report-2020")) << name;
        const std::string report = test::ReadFile(folder() + "/" + name);
        EXPECT_TRUE(Contains(report, "\"format\": \"quenvo-report\"")) << report;
        EXPECT_TRUE(Contains(report, "\"exitCode\": 3")) << report;
    }
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_NE(fresh[1], fresh[2]);
    // Runs in the same second are numbered "-2", "-3": the newest is the highest number of
    // the latest second, which the order of the characters does not tell.
    const auto order = [](const std::string& name) {
        constexpr std::size_t kStamp = std::string_view("quenvo-report-").size();
        const std::string stamp = name.substr(kStamp, 15);
        const std::string rest = name.substr(kStamp + 15);
        return std::pair{stamp, rest == ".json" ? 1 : std::stoi(rest.substr(1))};
    };
    std::sort(fresh.begin(), fresh.end(),
              [&order](const std::string& a, const std::string& b) { return order(a) < order(b); });
    EXPECT_EQ(test::ReadFile(folder() + "/notas.txt"), "mías");
    EXPECT_EQ(test::ReadFile(folder() + "/quenvo-report-ultimo.json"), "mío");

    // The status reads the newest.
    simdjson::dom::parser parser;
    const CliRun status = cli.run({"status", "--json", "--report-dir", folder()});
    ASSERT_EQ(status.exitCode, 0) << status.error;
    const simdjson::dom::element root = Parse(parser, status.output);
    EXPECT_EQ(std::string_view(root["lastRun"]["command"]), "upgrade");
    EXPECT_EQ(int64_t(root["lastRun"]["exitCode"]), 3);
    EXPECT_TRUE(Contains(std::string(std::string_view(root["lastRun"]["report"])), fresh[2]));
    const CliRun text = cli.run({"status", "--report-dir", folder()});
    EXPECT_TRUE(Contains(text.error, "Última ejecución: ")) << text.error;
    EXPECT_TRUE(Contains(text.error, "Instaladas: ninguna.")) << text.error;
}

TEST_F(CliReportFolderTest, AFolderOthersMayWriteGetsNoReport) {
    fs::permissions(folder(), fs::perms::all);
    const CliRun upgrade = cli.run({"upgrade", "--all", "--report-dir", folder()});
    EXPECT_EQ(upgrade.exitCode, 3) << upgrade.error;
    EXPECT_TRUE(Contains(upgrade.error, "No se escribirá el informe")) << upgrade.error;
    EXPECT_TRUE(reports().empty());
    // A link in the folder's place is not followed either.
    fs::permissions(folder(), fs::perms::owner_all);
    fs::create_directory_symlink(folder(), sandbox.path("link"));
    EXPECT_EQ(cli.run({"install", "a.zip", "--report-dir", sandbox.path("link")}).exitCode, 3);
    EXPECT_TRUE(reports().empty());
}

} // namespace
} // namespace quenvo
