// Removals by the console program as a process, over the demo's prefix and catalogue (no Wine:
// the demo's programs are scripts the host runs): a portable program by what the store placed,
// a program whose uninstaller hands its work to a child and exits, one that ends well but
// leaves its entry, one that needs a person, "--program" with two programs of one name, and
// dry runs; the exit code, the report, the state file and the prefix afterwards.
#include "cli/cli_process.h"
#include "core/catalogue/selection_file.h"
#include "support/http_server.h"
#include "support/run_capture.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using test::Contains;

struct Removal {
    std::string name;
    std::string outcome;
    std::string message;
};

struct UninstallReport {
    std::string command;
    std::int64_t exitCode = -1;
    bool dryRun = false;
    std::vector<Removal> applications;
};

UninstallReport ReadUninstallReport(const std::string& path) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    UninstallReport report;
    const std::string text = test::ReadFile(path);
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << "not a report: " << text;
        return report;
    }
    report.command = std::string(root["command"].get_string().value());
    report.exitCode = root["exitCode"].get_int64().value();
    report.dryRun = root["dryRun"].get_bool().value();
    // Kept in a variable of its own: a range over the temporary result would outlive it.
    const simdjson::dom::array applications = root["applications"].get_array().value();
    for (simdjson::dom::element application : applications) {
        report.applications.push_back({std::string(application["name"].get_string().value()),
                                       std::string(application["outcome"].get_string().value()),
                                       std::string(application["message"].get_string().value())});
    }
    return report;
}

std::string StateOf(const test::Sandbox& sandbox) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.path("data"), error)) {
        if (entry.path().filename() == "state.json") {
            return test::ReadFile(entry.path().string());
        }
    }
    return {};
}

// An uninstall entry in Wine's registry text.
std::string EntryText(const std::string& key, const std::string& name,
                      const std::string& values = "") {
    return "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + key +
           "] 1700000000\n\"DisplayName\"=\"" + name + "\"\n" + values;
}

class CliUninstallTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("www/packages"));
        ASSERT_TRUE(server_.server().set_mount_point("/", sandbox.path("www")));
        server_.start();
        cli.environment["QUENVO_CATALOG_URL"] = server_.url("/bdzal12.json");
        if (test::HttpServer::canServeTls()) {
            cli.environment["QUENVO_CA_BUNDLE"] = test::HttpServer::caFile();
        }
        const fs::path demo = fs::path(QUENVO_SOURCE_DIR) / "demo";
        ASSERT_TRUE(test::RunAndCapture(
            {"bash", (demo / "make-prefix.sh").string(), sandbox.path("prefix")}));
        ASSERT_TRUE(test::RunAndCapture(
            {"python3", (demo / "make-packages.py").string(), sandbox.path("www/packages")}));
        ASSERT_TRUE(test::RunAndCapture({"python3", (demo / "make-catalog.py").string(),
                                         server_.url("/"), sandbox.path("www/bdzal12.json")}));
    }

    // Appends registry text to the prefix's machine registry.
    void addToMachine(const std::string& text) {
        sandbox.write("prefix/system.reg",
                      test::ReadFile(sandbox.path("prefix/system.reg")) + text);
    }

    test::CliProcess cli{sandbox};

  private:
    test::HttpServer server_{test::HttpServer::canServeTls() ? test::HttpServer::Kind::Tls
                                                             : test::HttpServer::Kind::Plain};
};

TEST_F(CliUninstallTest, CatalogueApplicationsAreRemovedAsTheyWereInstalled) {
    ASSERT_EQ(cli.run({"install", "RelojPortable.exe", "EditorSetup.exe"}).exitCode, 0);
    const std::string portable = sandbox.path("prefix/drive_c/quenvo_portables/RelojPortable");
    const std::string link = sandbox.path("prefix/drive_c/users/demo/Desktop/RelojPortable.lnk");
    ASSERT_TRUE(fs::exists(portable + "/RelojPortable.exe"));
    ASSERT_TRUE(fs::exists(link));
    // Files the store did not place stay.
    const std::string foreign = sandbox.write("prefix/drive_c/quenvo_portables/Otro.exe", "x");
    ASSERT_TRUE(Contains(StateOf(sandbox), "\"Reloj Portable\""));

    // A dry run decides, and changes nothing.
    const std::string plan = sandbox.path("plan.json");
    const test::CliRun dry = cli.run({"uninstall", "RelojPortable.exe", "EditorSetup.exe",
                                      "VisorSetup.zip", "--dry-run", "--report", plan});
    EXPECT_EQ(dry.exitCode, 1) << dry.error;
    UninstallReport planned = ReadUninstallReport(plan);
    EXPECT_TRUE(planned.dryRun);
    ASSERT_EQ(planned.applications.size(), 3U) << test::ReadFile(plan);
    EXPECT_EQ(planned.applications[0].outcome, "would-uninstall");
    // The demo's editor writes no uninstall command: nothing removes it without a person.
    EXPECT_EQ(planned.applications[1].outcome, "failed");
    EXPECT_EQ(planned.applications[1].message, "No se puede desinstalar sin intervención.");
    EXPECT_EQ(planned.applications[2].outcome, "not-installed");
    EXPECT_TRUE(fs::exists(portable + "/RelojPortable.exe"));
    EXPECT_TRUE(fs::exists(link));

    const std::string report = sandbox.path("informe.json");
    const test::CliRun run =
        cli.run({"uninstall", "RelojPortable.exe", "EditorSetup.exe", "--report", report});
    EXPECT_EQ(run.exitCode, 1) << run.error;
    EXPECT_TRUE(Contains(run.error, "Reloj Portable: desinstalada")) << run.error;
    const UninstallReport read = ReadUninstallReport(report);
    EXPECT_EQ(read.command, "uninstall");
    ASSERT_EQ(read.applications.size(), 2U);
    EXPECT_EQ(read.applications[0].outcome, "uninstalled");
    EXPECT_EQ(read.applications[1].outcome, "failed");
    EXPECT_FALSE(fs::exists(portable));
    EXPECT_FALSE(fs::exists(link));
    EXPECT_TRUE(fs::exists(foreign));
    // The removed installation is forgotten; the other one stays remembered.
    const std::string state = StateOf(sandbox);
    EXPECT_FALSE(Contains(state, "\"Reloj Portable\"")) << state;
    EXPECT_TRUE(Contains(state, "\"Editor Demo\"")) << state;
    // The run log tells each removal.
    bool logged = false;
    for (const std::string& log : cli.runLogs()) {
        logged = logged || Contains(test::ReadFile(log), "Desinstalación: Reloj Portable; orden: "
                                                         "ninguna; resultado: desinstalada");
    }
    EXPECT_TRUE(logged);

    // Asked again, nothing is left to remove.
    const test::CliRun again = cli.run({"uninstall", "RelojPortable.exe", "--report", report});
    EXPECT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(ReadUninstallReport(report).applications.at(0).outcome, "not-installed");
}

TEST_F(CliUninstallTest, ProgramsByTheirRegistryName) {
    // An uninstaller that leaves its work to a child and exits at once: the child removes the
    // entry two seconds later. Another that ends well and removes nothing.
    const std::string after = test::ReadFile(sandbox.path("prefix/system.reg"));
    sandbox.write("prefix/after.reg", after);
    sandbox.write("prefix/drive_c/Tools/remove.sh",
                  "#!/bin/sh\n(sleep 2; cp \"$WINEPREFIX/after.reg\" "
                  "\"$WINEPREFIX/system.reg\") </dev/null >/dev/null 2>&1 &\nexit 0\n");
    sandbox.write("prefix/drive_c/Tools/nothing.sh", "#!/bin/sh\nexit 0\n");
    addToMachine(EntryText("Quita", "Herramienta Quita",
                           "\"QuietUninstallString\"=\"C:\\\\Tools\\\\remove.sh /quiet\"\n") +
                 EntryText("Terca", "Herramienta Terca",
                           "\"QuietUninstallString\"=\"C:\\\\Tools\\\\nothing.sh\"\n") +
                 EntryText("Doble1", "Herramienta Doble", "\"DisplayVersion\"=\"1.0\"\n") +
                 EntryText("Doble2", "HERRAMIENTA DOBLE", "\"DisplayVersion\"=\"2.0\"\n"));
    const std::string report = sandbox.path("informe.json");

    // Two programs of one name, letter case aside: both named, nothing removed.
    const test::CliRun twice =
        cli.run({"uninstall", "--program", "herramienta doble", "--report", report});
    EXPECT_EQ(twice.exitCode, 2) << twice.error;
    EXPECT_TRUE(Contains(twice.error, "«Herramienta Doble» 1.0 en HKLM\\SOFTWARE\\Microsoft\\"
                                      "Windows\\CurrentVersion\\Uninstall\\Doble1"))
        << twice.error;
    EXPECT_TRUE(Contains(twice.error, "«HERRAMIENTA DOBLE» 2.0 en HKLM\\SOFTWARE\\Microsoft\\"
                                      "Windows\\CurrentVersion\\Uninstall\\Doble2"))
        << twice.error;
    EXPECT_EQ(ReadUninstallReport(report).exitCode, 2);

    const test::CliRun dry =
        cli.run({"uninstall", "--program", "HERRAMIENTA QUITA", "--dry-run", "--report", report});
    EXPECT_EQ(dry.exitCode, 0) << dry.error;
    const UninstallReport planned = ReadUninstallReport(report);
    ASSERT_EQ(planned.applications.size(), 1U);
    EXPECT_EQ(planned.applications[0].name, "Herramienta Quita");
    EXPECT_EQ(planned.applications[0].outcome, "would-uninstall");
    EXPECT_EQ(planned.applications[0].message, "Se ejecutaría: \"C:\\Tools\\remove.sh\" /quiet");
    EXPECT_TRUE(Contains(test::ReadFile(sandbox.path("prefix/system.reg")), "Herramienta Quita"));

    const test::CliRun removed =
        cli.run({"uninstall", "--program", "Herramienta Quita", "--report", report});
    EXPECT_EQ(removed.exitCode, 0) << removed.error;
    EXPECT_EQ(ReadUninstallReport(report).applications.at(0).outcome, "uninstalled")
        << test::ReadFile(report);
    EXPECT_FALSE(Contains(test::ReadFile(sandbox.path("prefix/system.reg")), "Herramienta Quita"));

    // The registry does not list it any longer.
    const test::CliRun gone =
        cli.run({"uninstall", "--program", "Herramienta Quita", "--report", report});
    EXPECT_EQ(gone.exitCode, 0) << gone.error;
    EXPECT_EQ(ReadUninstallReport(report).applications.at(0).outcome, "not-installed");

    addToMachine(EntryText("Terca", "Herramienta Terca",
                           "\"QuietUninstallString\"=\"C:\\\\Tools\\\\nothing.sh\"\n"));
    const test::CliRun stubborn =
        cli.run({"uninstall", "--program", "Herramienta Terca", "--report", report});
    EXPECT_EQ(stubborn.exitCode, 1) << stubborn.error;
    const UninstallReport failed = ReadUninstallReport(report);
    EXPECT_EQ(failed.applications.at(0).outcome, "failed");
    EXPECT_EQ(failed.applications.at(0).message,
              "El desinstalador terminó, pero el programa sigue instalado.");
}

} // namespace
} // namespace quenvo
