// Installations by the console program as a process, against packages served over HTTPS on
// 127.0.0.1: the demo's applications of every kind the demo has, a failing installer, a
// package that its SHA-256 sum refuses, and (under Wine) a Windows installer that asks for a
// restart; the exit code, the report, the state file and what the catalogue lists afterwards.
#include "cli/cli_process.h"
#include "core/catalogue/selection_file.h"
#include "support/http_server.h"
#include "support/run_capture.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <simdjson.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using test::Contains;
using test::ExitStatus;
using test::Sha256Of;

struct Outcome {
    std::string name;
    std::string outcome;
    bool verified = false;
    std::int64_t bytes = 0;
    std::optional<std::int64_t> exitCode;
    bool restartNeeded = false;
    std::string message;
};

struct Report {
    std::string outcome;
    std::int64_t exitCode = -1;
    bool dryRun = false;
    std::string message;
    std::vector<Outcome> applications;
};

Report ReadReport(const std::string& path) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    Report report;
    const std::string text = test::ReadFile(path);
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << "not a report: " << text;
        return report;
    }
    report.outcome = std::string(root["outcome"].get_string().value());
    report.exitCode = root["exitCode"].get_int64().value();
    report.dryRun = root["dryRun"].get_bool().value();
    report.message = std::string(root["message"].get_string().value());
    const simdjson::dom::array applications = root["applications"].get_array().value();
    for (simdjson::dom::element application : applications) {
        Outcome outcome;
        outcome.name = std::string(application["name"].get_string().value());
        outcome.outcome = std::string(application["outcome"].get_string().value());
        outcome.verified = application["verified"].get_bool().value();
        outcome.bytes = application["bytes"].get_int64().value();
        if (!application["exitCode"].is_null()) {
            outcome.exitCode = application["exitCode"].get_int64().value();
        }
        outcome.restartNeeded = application["restartNeeded"].get_bool().value();
        outcome.message = std::string(application["message"].get_string().value());
        report.applications.push_back(outcome);
    }
    return report;
}

// The store's state file, wherever the prefix's key puts it under the data folder.
std::string StateFile(const test::Sandbox& sandbox) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.path("data"), error)) {
        if (entry.path().filename() == "state.json") {
            return test::ReadFile(entry.path().string());
        }
    }
    return {};
}

class CliInstallTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("www/packages"));
        ASSERT_TRUE(server_.server().set_mount_point("/", sandbox.path("www")));
        server_.server().set_logger(
            [this](const httplib::Request& request, const httplib::Response&) {
                // The worker's size probe carries no User-Agent; a body sent has one.
                if (request.path.starts_with("/packages/") && request.has_header("User-Agent")) {
                    const std::lock_guard lock(mutex_);
                    ++installerBodies_;
                }
            });
        server_.start();
        cli.environment["QUENVO_CATALOG_URL"] = server_.url("/bdzal12.json");
        if (test::HttpServer::canServeTls()) {
            cli.environment["QUENVO_CA_BUNDLE"] = test::HttpServer::caFile();
        }
    }

    std::string url(const std::string& path) const { return server_.url(path); }
    // How many installers the server has sent.
    int installerBodies() {
        const std::lock_guard lock(mutex_);
        return installerBodies_;
    }

    test::CliProcess cli{sandbox};

  private:
    std::mutex mutex_;
    int installerBodies_ = 0;
    test::HttpServer server_{test::HttpServer::canServeTls() ? test::HttpServer::Kind::Tls
                                                             : test::HttpServer::Kind::Plain};
};

TEST_F(CliInstallTest, EveryKindOfTheDemoIsInstalledVerifiedAndRemembered) {
    const fs::path demo = fs::path(QUENVO_SOURCE_DIR) / "demo";
    ASSERT_TRUE(
        test::RunAndCapture({"bash", (demo / "make-prefix.sh").string(), sandbox.path("prefix")}));
    ASSERT_TRUE(test::RunAndCapture(
        {"python3", (demo / "make-packages.py").string(), sandbox.path("www/packages")}));
    ASSERT_TRUE(test::RunAndCapture({"python3", (demo / "make-catalog.py").string(), url("/"),
                                     sandbox.path("www/bdzal12.json")}));
    // The selection names kinds "p1", "p3", "3" and "4", in an order of its own.
    const std::string selection = sandbox.path("demo.json");
    ASSERT_TRUE(WriteSelectionFile(selection, {{"VisorSetup.zip", "Visor Demo"},
                                               {"notasportable.zip", ""},
                                               {"RelojPortable.exe", "Reloj Portable"},
                                               {"EditorSetup.exe", "Editor Demo"},
                                               {"CalcPortable.exe", ""}}));
    const std::string report = sandbox.path("informe.json");

    // A dry run decides as the run below will, and downloads, starts and remembers nothing.
    const std::string plan = sandbox.path("plan.json");
    const test::CliRun dry =
        cli.run({"install", "--selection", selection, "--dry-run", "--report", plan});
    EXPECT_EQ(dry.exitCode, 0) << dry.error;
    const Report planned = ReadReport(plan);
    EXPECT_TRUE(planned.dryRun);
    EXPECT_EQ(planned.outcome, "done");
    ASSERT_EQ(planned.applications.size(), 5u) << test::ReadFile(plan);
    for (const Outcome& application : planned.applications) {
        EXPECT_EQ(application.outcome, "would-install") << application.name;
    }
    EXPECT_EQ(installerBodies(), 0);
    EXPECT_EQ(StateFile(sandbox), "");
    EXPECT_FALSE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/RelojPortable")));

    const test::CliRun run = cli.run({"install", "--selection", selection, "--report", report});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(Contains(run.error, "Hecho.")) << run.error;
    const Report read = ReadReport(report);
    EXPECT_EQ(read.outcome, "done");
    EXPECT_EQ(read.exitCode, 0);
    const std::vector<std::string> order = {"Visor Demo", "Notas Portables", "Reloj Portable",
                                            "Editor Demo", "Calculadora Demo"};
    ASSERT_EQ(read.applications.size(), order.size()) << test::ReadFile(report);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Outcome& application = read.applications[i];
        EXPECT_EQ(application.name, order[i]);
        EXPECT_EQ(application.outcome, "installed") << application.name << "\n" << run.error;
        EXPECT_TRUE(application.verified) << application.name;
        EXPECT_GT(application.bytes, 0) << application.name;
    }
    EXPECT_TRUE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/RelojPortable")));
    EXPECT_TRUE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/NotasPortable")));

    // The installations are remembered, and the catalogue now lists the setup programs'
    // applications as installed; the export holds them.
    const std::string state = StateFile(sandbox);
    EXPECT_TRUE(Contains(state, "\"Editor Demo\"")) << state;
    EXPECT_TRUE(Contains(state, "\"Visor Demo\"")) << state;
    // A portable program's record holds what was placed for it: its file and its link.
    EXPECT_TRUE(Contains(state, "quenvo_portables/RelojPortable\", \"placedFiles\": [")) << state;
    EXPECT_TRUE(Contains(state, "quenvo_portables/RelojPortable/RelojPortable.exe\", ")) << state;
    EXPECT_TRUE(Contains(state, "/RelojPortable.lnk\"]")) << state;
    const test::CliRun list = cli.run({"list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.error;
    EXPECT_TRUE(Contains(list.output, R"("name": "Editor Demo", "file": "EditorSetup.exe", )"
                                      R"("latestVersion": "3.0", "installedVersion": "3.0", )"
                                      R"("state": "installed")"))
        << list.output;
    const std::string exported = sandbox.path("instaladas.json");
    ASSERT_EQ(cli.run({"export", exported}).exitCode, 0);
    std::vector<std::string> files;
    for (const SelectionEntry& entry : ReadSelectionFile(exported)) {
        files.push_back(entry.file);
    }
    // The demo's prefix lists the calculator as installed before the run.
    EXPECT_EQ(files,
              (std::vector<std::string>{"CalcPortable.exe", "EditorSetup.exe", "VisorSetup.zip"}));

    // Run again, nothing is missing: no installer is asked for, none is started.
    const int bodies = installerBodies();
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        std::vector<std::string> arguments = {"install", "--selection", selection, "--report",
                                              report};
        if (dryRun) {
            arguments.push_back("--dry-run");
        }
        const test::CliRun again = cli.run(arguments);
        EXPECT_EQ(again.exitCode, 0) << again.error;
        const Report current = ReadReport(report);
        ASSERT_EQ(current.applications.size(), order.size()) << test::ReadFile(report);
        for (const Outcome& application : current.applications) {
            EXPECT_EQ(application.outcome, "up-to-date") << application.name;
        }
        EXPECT_EQ(installerBodies(), bodies);
    }
    // A portable program whose file is gone is missing again; --force installs what is there.
    fs::remove(sandbox.path("prefix/drive_c/quenvo_portables/RelojPortable/RelojPortable.exe"));
    ASSERT_EQ(
        cli.run({"install", "RelojPortable.exe", "EditorSetup.exe", "--report", report}).exitCode,
        0);
    Report partly = ReadReport(report);
    ASSERT_EQ(partly.applications.size(), 2u);
    EXPECT_EQ(partly.applications[0].name, "Reloj Portable");
    EXPECT_EQ(partly.applications[0].outcome, "installed");
    EXPECT_EQ(partly.applications[1].outcome, "up-to-date");
    EXPECT_EQ(installerBodies(), bodies + 1);
    ASSERT_EQ(cli.run({"install", "EditorSetup.exe", "--force", "--report", report}).exitCode, 0);
    EXPECT_EQ(ReadReport(report).applications.at(0).outcome, "installed");
    EXPECT_EQ(installerBodies(), bodies + 2);
}

// One catalogue application of 13 values, served from /packages/.
std::string Application(const std::string& name, const std::string& file, const std::string& kind,
                        const std::string& switches, const std::string& base) {
    const std::vector<std::string> values = {
        name, file,     "", "1.0", "Prueba", "64", base + "packages/" + file,
        kind, switches, "", "",    "",       "7"};
    std::string json = "\"" + name + "\":{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        json += (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
    }
    return json + "}";
}

// Whatever stops a run before its applications, the report asked for is written, with the
// exit code and the reason: a deployment tool reads it even from a run that failed.
TEST_F(CliInstallTest, ARunThatStopsEarlyStillWritesItsReport) {
    const std::string base = url("/");
    sandbox.write("www/packages/Bueno.exe", "#!/bin/sh\nexit 0\n");
    sandbox.write("www/bdzal12.json",
                  "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) +
                      "},\"Pruebas\":{" + Application("Bueno", "Bueno.exe", "p3", "", base) + "}}");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        int exitCode;
        const char* said;
    };
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json";
    // Without a catalogue first: once one is fetched, it is kept and serves as the last good.
    const std::vector<Case> cases = {
        {"no catalogue",
         {"install", "Bueno.exe"},
         {{"QUENVO_CATALOG_URL", closed}},
         3,
         "No hay un catálogo de aplicaciones que usar."},
        {"no catalogue, upgrading",
         {"upgrade", "--all"},
         {{"QUENVO_CATALOG_URL", closed}},
         3,
         "No hay un catálogo de aplicaciones que usar."},
        {"no catalogue, dry run",
         {"install", "Bueno.exe", "--dry-run"},
         {{"QUENVO_CATALOG_URL", closed}},
         3,
         "No hay un catálogo de aplicaciones que usar."},
        {"a selection file that is not there",
         {"install", "--selection", sandbox.path("falta.json")},
         {},
         2,
         "falta.json"},
        {"a name the catalogue does not offer",
         {"install", "Falta.exe"},
         {},
         2,
         "Nada se ha instalado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = sandbox.path("informe.json");
        fs::remove(report);
        const std::map<std::string, std::string> usual = cli.environment;
        for (const auto& [name, value] : c.environment) {
            cli.environment[name] = value;
        }
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--report", report});
        const test::CliRun run = cli.run(arguments);
        cli.environment = usual;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        const Report read = ReadReport(report);
        EXPECT_EQ(read.exitCode, c.exitCode);
        EXPECT_EQ(read.outcome, "failed");
        EXPECT_TRUE(read.applications.empty());
        EXPECT_TRUE(Contains(read.message, c.said)) << read.message;
        EXPECT_TRUE(Contains(run.error, c.said)) << run.error;
    }
}

class CliFailureTest : public CliInstallTest {
  protected:
    // "Roto" exits with 1; "Alterado" is listed with another file's sum; "Bueno" is fine.
    void SetUp() override {
        CliInstallTest::SetUp();
        sandbox.write("www/packages/RotoSetup.exe", "#!/bin/sh\nexit 1\n");
        sandbox.write("www/packages/Alterado.exe", "#!/bin/sh\nexit 0\n");
        sandbox.write("www/packages/Bueno.exe", "#!/bin/sh\nexit 0\n");
        const std::string base = url("/");
        sandbox.write("www/bdzal12.json",
                      "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) +
                          "},\"Pruebas\":{" + Application("Roto", "RotoSetup.exe", "3", "", base) +
                          "," + Application("Alterado", "Alterado.exe", "p3", "", base) + "," +
                          Application("Bueno", "Bueno.exe", "p3", "", base) + "}}");
        sandbox.write("www/bdzal12.sha256", Sha256Of("#!/bin/sh\nexit 1\n") + "  RotoSetup.exe\n" +
                                                Sha256Of("otra cosa") + "  Alterado.exe\n" +
                                                Sha256Of("#!/bin/sh\nexit 0\n") + "  Bueno.exe\n");
    }

    // Installs `first` and "Bueno"; the first fails, "Bueno" is installed all the same.
    Outcome failsBesideAGoodOne(const std::string& first) {
        const std::string report = sandbox.path("informe.json");
        const test::CliRun run = cli.run({"install", first, "Bueno.exe", "--report", report});
        EXPECT_EQ(run.exitCode, 1) << run.error;
        EXPECT_TRUE(Contains(run.error, "Fallaron 1 de 2 aplicaciones.")) << run.error;
        const Report read = ReadReport(report);
        EXPECT_EQ(read.outcome, "failed");
        EXPECT_EQ(read.exitCode, 1);
        if (read.applications.size() != 2) {
            ADD_FAILURE() << test::ReadFile(report);
            return {};
        }
        EXPECT_EQ(read.applications[0].outcome, "failed");
        EXPECT_EQ(read.applications[1].outcome, "installed");
        EXPECT_TRUE(read.applications[1].verified);
        EXPECT_TRUE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/Bueno/Bueno.exe")));
        // The run's download folder went at its end, and with it the shared one it was in.
        EXPECT_FALSE(fs::exists(sandbox.path("tmp/filesdw_007")));
        return read.applications[0];
    }
};

// A download folder that cannot be made ends the run before anything is downloaded: every
// application fails with the reason, which standard error names, and the exit code is 1.
TEST_F(CliFailureTest, ADownloadFolderThatCannotBeUsedFailsTheRunWithItsReason) {
    const std::string missing = sandbox.path("sin carpeta");
    cli.environment["TEMP"] = missing;
    const std::string report = sandbox.path("informe.json");
    const test::CliRun run = cli.run({"install", "Bueno.exe", "--report", report});
    EXPECT_EQ(run.exitCode, 1) << run.error;
    const std::string reason = "No se pudo crear la carpeta de descargas en «" + missing +
                               "/filesdw_007»; no se descarga nada.";
    EXPECT_TRUE(Contains(run.error, reason)) << run.error;
    const Report read = ReadReport(report);
    EXPECT_EQ(read.exitCode, 1);
    ASSERT_EQ(read.applications.size(), 1u);
    EXPECT_EQ(read.applications[0].outcome, "failed");
    EXPECT_EQ(read.applications[0].bytes, 0);
    EXPECT_FALSE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/Bueno")));
}

TEST_F(CliFailureTest, AFailingInstallerFailsTheRunWhileTheOthersAreDone) {
    const Outcome roto = failsBesideAGoodOne("RotoSetup.exe");
    EXPECT_TRUE(roto.verified);
    EXPECT_EQ(roto.exitCode, 1);
}

TEST_F(CliFailureTest, ADownloadThatItsSumRefusesFailsWhileTheOthersAreDone) {
    const Outcome alterado = failsBesideAGoodOne("Alterado.exe");
    EXPECT_FALSE(alterado.verified);
    EXPECT_EQ(alterado.exitCode, std::nullopt);
    EXPECT_FALSE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/Alterado")));
}

// A kind that the store does not know is not installed: the console program reports the
// application skipped with the reason, and the run goes on and ends well.
TEST_F(CliFailureTest, AnUnknownKindIsSkippedWithItsReason) {
    sandbox.write("www/packages/Rara.exe", "#!/bin/sh\nexit 0\n");
    const std::string base = url("/");
    sandbox.write("www/bdzal12.json",
                  "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) +
                      "},\"Pruebas\":{" + Application("Rara", "Rara.exe", "p2", "", base) + "," +
                      Application("Bueno", "Bueno.exe", "p3", "", base) + "}}");
    sandbox.write("www/bdzal12.sha256", Sha256Of("#!/bin/sh\nexit 0\n") + "  Rara.exe\n" +
                                            Sha256Of("#!/bin/sh\nexit 0\n") + "  Bueno.exe\n");
    const std::string report = sandbox.path("informe.json");
    const test::CliRun run = cli.run({"install", "Rara.exe", "Bueno.exe", "--report", report});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(Contains(run.error, "Rara: omitida: Tipo de instalación desconocido: \"p2\""))
        << run.error;
    const Report read = ReadReport(report);
    ASSERT_EQ(read.applications.size(), 2u) << test::ReadFile(report);
    EXPECT_EQ(read.applications[0].outcome, "skipped");
    EXPECT_EQ(read.applications[0].message, "Tipo de instalación desconocido: \"p2\"");
    EXPECT_EQ(read.applications[1].outcome, "installed");
    EXPECT_FALSE(fs::exists(sandbox.path("prefix/drive_c/quenvo_portables/Rara")));
}

// On a terminal each application's status is said as it changes, in the installer window's
// words; a refused download says so, and nothing is said twice.
TEST_F(CliFailureTest, ATerminalHearsEachStatusInTheWindowsWords) {
    const test::CliRun run = cli.runOnTerminal({"install", "Bueno.exe", "Alterado.exe"});
    EXPECT_EQ(run.exitCode, 1) << run.error;
    std::vector<std::string> lines;
    std::istringstream said(run.error);
    for (std::string line; std::getline(said, line);) {
        if (line.starts_with("Bueno: ") || line.starts_with("Alterado: ")) {
            lines.push_back(line);
        }
    }
    const auto position = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    for (const char* expected : {"Bueno: descargando", "Bueno: descargada completa",
                                 "Bueno: instalando", "Alterado: descargando", "Alterado: ERROR"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected << "\n"
                                                                       << run.error;
    }
    EXPECT_LT(position("Bueno: descargando"), position("Bueno: descargada completa"));
    EXPECT_LT(position("Bueno: descargada completa"), position("Bueno: instalando"));
    EXPECT_LT(position("Alterado: descargando"), position("Alterado: ERROR"));
    EXPECT_TRUE(Contains(run.error, "Fallaron 1 de 2 aplicaciones.")) << run.error;
}

TEST_F(CliInstallTest, AWindowsInstallerThatAsksForARestartEndsTheRunWith3010) {
    if (!test::WineInstalled()) {
        GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): a Windows "
                        "installer's restart code is not tested";
    }
    cli.environment["WINEDEBUG"] = "-all";
    cli.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    // The Windows program that ends with the code its argument names; the build puts it
    // beside the test program.
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "exit_with.exe",
                  sandbox.path("www/packages/Reinicio.exe"));
    const std::string base = url("/");
    sandbox.write("www/bdzal12.json",
                  "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) +
                      "},\"Pruebas\":{" +
                      Application("Reinicio", "Reinicio.exe", "1", "3010", base) + "}}");
    const std::string report = sandbox.path("informe.json");

    const test::CliRun run = cli.run({"install", "Reinicio.exe", "--report", report});
    // A POSIX exit status keeps 8 bits of 3010; the report keeps it whole.
    EXPECT_EQ(run.exitCode, ExitStatus(3010)) << run.error;
    EXPECT_TRUE(Contains(run.error, "Hace falta reiniciar el equipo")) << run.error;
    const Report read = ReadReport(report);
    EXPECT_EQ(read.outcome, "done-restart-needed");
    EXPECT_EQ(read.exitCode, 3010);
    ASSERT_EQ(read.applications.size(), 1U);
    EXPECT_EQ(read.applications[0].outcome, "installed");
    EXPECT_EQ(read.applications[0].exitCode, 3010);
    EXPECT_TRUE(read.applications[0].restartNeeded);
}

} // namespace
} // namespace quenvo
