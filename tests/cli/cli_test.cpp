// The console program as a process: usage errors, selections that name unknown or shared
// file names, the list against the catalogue served over HTTPS, the lock held by another run,
// the export of what is installed, and the catalogue missing or only kept from an earlier run.
#include "cli/cli_process.h"
#include "core/catalogue/selection_file.h"
#include "core/report/run_report.h"
#include "platform/run_lock.h"
#include "support/http_server.h"
#include "support/sandbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

using test::Contains;
using test::ExitStatus;

struct App {
    std::string Name;
    std::string File;
    std::string Version;
};

struct Category {
    std::string Name;
    std::vector<App> Apps;
};

std::string CatalogueJson(const std::vector<Category>& categories) {
    std::string json = "{";
    for (const Category& category : categories) {
        json += (json.size() > 1 ? ",\"" : "\"") + category.Name + "\":{";
        bool first = true;
        for (const App& app : category.Apps) {
            const std::vector<std::string> values = {app.Name,
                                                     app.File,
                                                     "",
                                                     app.Version,
                                                     "Descripción",
                                                     "1048576",
                                                     "https://127.0.0.1/" + app.File,
                                                     "1",
                                                     "/S",
                                                     "",
                                                     "",
                                                     "",
                                                     "7"};
            json += (first ? "\"" : ",\"") + app.Name + "\":{";
            first = false;
            for (std::size_t i = 0; i < values.size(); ++i) {
                json +=
                    (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
            }
            json += "}";
        }
        json += "}";
    }
    return json + "}";
}

// The store's own category first (hidden), then applications; two share "setup.exe".
const std::vector<Category> kCatalogue = {
    {"Quenvo", {{"Quenvo", "quenvo_setup.exe", "1.2"}}},
    {"Utilidades",
     {{"Editor", "editor_setup.exe", "3.0"},
      {"Compresor", "setup.exe", "23.01"},
      {"Lector", "lector.msi", "2.0"}}},
    {"Multimedia", {{"Reproductor", "setup.exe", "3.0.20"}, {"Ñandú Visor", "visor.zip", "5"}}},
};

// The machine's uninstall entries in Wine's registry file format.
std::string MachineRegistry(const std::vector<std::pair<std::string, std::string>>& programs) {
    std::string text = "WINE REGISTRY Version 2\n";
    for (const auto& [name, version] : programs) {
        text += "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + name +
                "] 1700000000\n\"DisplayName\"=\"" + name + "\"\n\"DisplayVersion\"=\"" + version +
                "\"\n";
    }
    return text;
}

class CliTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        kind_ = test::HttpServer::canServeTls() ? test::HttpServer::Kind::Tls
                                                : test::HttpServer::Kind::Plain;
        server_ = std::make_unique<test::HttpServer>(kind_);
        server_->server().Get("/bdzal12.json",
                              [this](const httplib::Request&, httplib::Response& response) {
                                  response.status = status;
                                  response.set_content(catalogue, "application/json");
                              });
        server_->start();
        cli.environment["QUENVO_CATALOG_URL"] = server_->url("/bdzal12.json");
        if (kind_ == test::HttpServer::Kind::Tls) {
            cli.environment["QUENVO_CA_BUNDLE"] = test::HttpServer::caFile();
        }
        sandbox.write("prefix/system.reg",
                      MachineRegistry({{"Editor", "2.9"}, {"Reproductor", "3.0.20"}}));
    }

    // A catalogue that no longer answers: the port is closed.
    void stopServer() {
        cli.environment["QUENVO_CATALOG_URL"] =
            "https://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json";
    }

    std::string catalogue = CatalogueJson(kCatalogue);
    int status = 200;
    test::CliProcess cli{sandbox};

  private:
    test::HttpServer::Kind kind_ = test::HttpServer::Kind::Plain;
    std::unique_ptr<test::HttpServer> server_;
};

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    const test::CliRun help = cli.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"Uso: quenvo-cli", "list", "install", "upgrade", "export", "1618"}) {
        EXPECT_TRUE(Contains(help.output, part)) << part << "\n" << help.output;
    }
    const test::CliRun install = cli.run({"install", "--help"});
    EXPECT_EQ(install.exitCode, 0);
    for (const char* part : {"--selection", "--report", "--ignore-unavailable", "--all-users"}) {
        EXPECT_TRUE(Contains(install.output, part)) << part << "\n" << install.output;
    }
    const test::CliRun version = cli.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "quenvo-cli 1.2\n");
}

TEST_F(CliTest, BadUsageEndsWithCode2AndALineOnStandardError) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{}, "falta la orden"},
        {{"instalar"}, "la orden «instalar» no existe"},
        {{"install"}, "indique «--selection ARCHIVO» o los nombres de archivo"},
        {{"install", "--selection", "a.json", "editor_setup.exe"}, "no pueden ir juntos"},
        {{"install", "--selection"}, "--selection"},
        {{"upgrade"}, "falta «--all»"},
        {{"upgrade", "--all", "editor_setup.exe"}, "sobran argumentos"},
        {{"list", "--xml"}, "sobran argumentos: --xml"},
        {{"export"}, "falta «FILE»"},
        {{"install", "--installer-timeout", "1.5", "editor_setup.exe"}, "--installer-timeout"},
        {{"upgrade", "--all", "--installer-timeout", "-1"}, "--installer-timeout"},
        {{"upgrade", "--all", "--installer-timeout", "una hora"}, "--installer-timeout"},
    };
    for (const Case& c : cases) {
        const test::CliRun run = cli.run(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += argument + " ";
        }
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_TRUE(Contains(run.error, "quenvo-cli: uso incorrecto")) << shown << run.error;
        EXPECT_TRUE(Contains(run.error, c.said)) << shown << "\n" << run.error;
        EXPECT_EQ(run.output, "") << shown;
    }
    // No run began: no log was written.
    EXPECT_TRUE(cli.runLogs().empty());
}

TEST_F(CliTest, ABadSelectionFileIsRefusedBeforeAnythingElse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"format": "quenvo-list", "version": 1, "applications": []})",
         "no es una selección de Quenvo"},
        {R"({"format": "quenvo-selection", "version": 7, "applications": []})",
         "es de la versión 7"},
        {R"({"format": "quenvo-selection", "version": 1, "applications": [{"file": 3}]})",
         "«file» que no es un texto"},
        {"no es json", "no es JSON válido"},
    };
    for (const auto& [document, said] : cases) {
        const std::string path = sandbox.write("mala.json", document);
        const test::CliRun run = cli.run({"install", "--selection", path});
        EXPECT_EQ(run.exitCode, 2) << document;
        EXPECT_TRUE(Contains(run.error, said)) << document << "\n" << run.error;
    }
    const test::CliRun missing = cli.run({"install", "--selection", sandbox.path("falta.json")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Contains(missing.error, "falta.json")) << missing.error;
}

TEST_F(CliTest, ListJsonGivesEveryShownApplicationWithItsState) {
    const test::CliRun run = cli.run({"list", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(run.output).get(root), simdjson::SUCCESS) << run.output;
    EXPECT_EQ(std::string(root["format"].get_string().value()), "quenvo-list");
    EXPECT_EQ(root["version"].get_int64().value(), 1);
    EXPECT_FALSE(root["lastGoodCatalogue"].get_bool().value());
    struct Expected {
        const char* category;
        const char* name;
        const char* file;
        const char* state;
    };
    const std::vector<Expected> expected = {
        {"Utilidades", "Editor", "editor_setup.exe", "update available"},
        {"Utilidades", "Compresor", "setup.exe", "not installed"},
        {"Utilidades", "Lector", "lector.msi", "not installed"},
        {"Multimedia", "Reproductor", "setup.exe", "installed"},
        {"Multimedia", "Ñandú Visor", "visor.zip", "not installed"},
    };
    simdjson::dom::array applications = root["applications"].get_array().value();
    ASSERT_EQ(applications.size(), expected.size());
    std::size_t i = 0;
    for (simdjson::dom::element application : applications) {
        EXPECT_EQ(std::string(application["category"].get_string().value()), expected[i].category);
        EXPECT_EQ(std::string(application["name"].get_string().value()), expected[i].name);
        EXPECT_EQ(std::string(application["file"].get_string().value()), expected[i].file);
        EXPECT_EQ(std::string(application["state"].get_string().value()), expected[i].state)
            << expected[i].name;
        ++i;
    }
    simdjson::dom::element editor = applications.at(0).value();
    EXPECT_EQ(std::string(editor["latestVersion"].get_string().value()), "3.0");
    EXPECT_EQ(std::string(editor["installedVersion"].get_string().value()), "2.9");
    EXPECT_TRUE(applications.at(1).value()["installedVersion"].is_null());

    // The run is in its log, like the window's.
    const std::vector<std::string> logs = cli.runLogs();
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_TRUE(Contains(test::ReadFile(logs[0]), "Catálogo: ")) << test::ReadFile(logs[0]);
}

TEST_F(CliTest, TheListForAPersonGoesToStandardError) {
    const test::CliRun run = cli.run({"list"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(Contains(run.error, "Utilidades\n  Editor (editor_setup.exe): 3.0; instalada 2.9, "
                                    "actualización disponible\n"))
        << run.error;
    EXPECT_TRUE(Contains(run.error, "  Ñandú Visor (visor.zip): 5; no instalada\n")) << run.error;
    EXPECT_FALSE(Contains(run.error, "Quenvo (quenvo_setup.exe)")) << run.error;
}

TEST_F(CliTest, AnUnknownFileNameIsNamedAndNothingIsInstalled) {
    const test::CliRun run = cli.run({"install", "editor_setup.exe", "falta.exe", "otra.msi"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.error, "La selección nombra archivos que el catálogo no ofrece: "
                                    "falta.exe, otra.msi"))
        << run.error;
    EXPECT_TRUE(Contains(run.error, "--ignore-unavailable")) << run.error;
    EXPECT_FALSE(Contains(run.error, "Instalando")) << run.error;
    // The store's own entry is not offered, whatever its file name.
    EXPECT_EQ(cli.run({"install", "quenvo_setup.exe"}).exitCode, 2);
}

// A catalogue name that would lead out of the portables folder fails its application before
// anything is downloaded; the run goes on, the report says why and the exit code is 1.
TEST_F(CliTest, AFileNameWindowsReadsOtherwiseFailsItsApplicationBeforeTheDownload) {
    catalogue =
        CatalogueJson({{"Quenvo", {{"Quenvo", "quenvo_setup.exe", "1.2"}}},
                       {"Utilidades", {{"Puntos", "...exe", "1"}, {"Final", "final.exe.", "1"}}}});
    const std::string report = sandbox.path("informe.json");
    const test::CliRun run = cli.run({"install", "...exe", "final.exe.", "--report", report});
    EXPECT_EQ(run.exitCode, 1) << run.error;
    EXPECT_TRUE(Contains(run.error, "Nombre de archivo no válido: \"...exe\" (su nombre antes de "
                                    "la extensión está vacío o es solo puntos o espacios)"))
        << run.error;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(test::ReadFile(report)).get(root), simdjson::SUCCESS);
    simdjson::dom::array applications;
    ASSERT_EQ(root["applications"].get_array().get(applications), simdjson::SUCCESS);
    std::vector<std::string> messages;
    for (const simdjson::dom::element application : applications) {
        EXPECT_EQ(std::string(application["outcome"].get_string().value()), "failed");
        messages.emplace_back(application["message"].get_string().value());
    }
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_TRUE(Contains(messages[1], "termina en punto o en espacio")) << messages[1];
}

// A catalogue address with a user name and a password: neither reaches the console's lines
// nor the run log.
TEST_F(CliTest, TheCatalogueAddressIsShownWithoutItsPassword) {
    const std::string port = std::to_string(test::ClosedPort());
    cli.environment["QUENVO_CATALOG_URL"] =
        "https://ana:secreta@127.0.0.1:" + port + "/bdzal12.json";
    const test::CliRun run = cli.run({"install", "lector.msi"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(Contains(run.error, "https://127.0.0.1:" + port + "/bdzal12.json")) << run.error;
    EXPECT_FALSE(Contains(run.error, "secreta")) << run.error;
    EXPECT_FALSE(Contains(run.error, "ana:")) << run.error;
    const std::vector<std::string> logs = cli.runLogs();
    ASSERT_FALSE(logs.empty());
    const std::string log = test::ReadFile(logs.back());
    EXPECT_TRUE(Contains(log, "Catálogo: https://127.0.0.1:" + port + "/bdzal12.json")) << log;
    EXPECT_FALSE(Contains(log, "secreta")) << log;
}

TEST_F(CliTest, IgnoringUnavailableApplicationsReportsThemSkipped) {
    const std::string report = sandbox.path("informe.json");
    const test::CliRun run =
        cli.run({"install", "falta.exe", "FALTA.EXE", "--ignore-unavailable", "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(Contains(run.error, "falta.exe: omitida: El catálogo no ofrece esta aplicación."))
        << run.error;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(test::ReadFile(report)).get(root), simdjson::SUCCESS);
    EXPECT_EQ(std::string(root["format"].get_string().value()), "quenvo-report");
    EXPECT_EQ(std::string(root["command"].get_string().value()), "install");
    EXPECT_EQ(std::string(root["outcome"].get_string().value()), "done");
    EXPECT_EQ(root["exitCode"].get_int64().value(), 0);
    simdjson::dom::array applications = root["applications"].get_array().value();
    ASSERT_EQ(applications.size(), 2U);
    EXPECT_EQ(std::string(applications.at(0).value()["outcome"].get_string().value()), "skipped");
    EXPECT_EQ(std::string(applications.at(1).value()["file"].get_string().value()), "FALTA.EXE");
}

TEST_F(CliTest, ASharedFileNameThatTheNameDoesNotDecideIsAUsageError) {
    const std::string undecided = sandbox.write(
        "elegidas.json", R"({"format": "quenvo-selection", "version": 1, "applications": [
            {"file": "lector.msi", "name": "Lector"}, {"file": "SETUP.exe", "name": "Otro"}]})");
    const test::CliRun run = cli.run({"install", "--selection", undecided});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.error, "Varias aplicaciones del catálogo usan el archivo "
                                    "«SETUP.exe»: indique cuál con su nombre («name»)."))
        << run.error;
    EXPECT_FALSE(Contains(run.error, "Instalando")) << run.error;
    // Without a name at all, the same.
    EXPECT_EQ(cli.run({"install", "setup.exe"}).exitCode, 2);
}

TEST_F(CliTest, AnotherRunHoldingTheLockAnswers1618) {
    // This test process is the other run, on the same prefix.
    test::ScopedEnv prefix("WINEPREFIX", sandbox.path("prefix"));
    const platform::RunLockAttempt other = platform::tryTakeRunLock();
    ASSERT_TRUE(other.lock) << other.error;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"install", "lector.msi"}, {"upgrade", "--all"}}) {
        const test::CliRun run = cli.run(arguments);
        EXPECT_EQ(run.exitCode, ExitStatus(1618)) << arguments[0];
        EXPECT_TRUE(Contains(run.error, "Otra ejecución de Quenvo está instalando en este equipo"))
            << run.error;
    }
    // Reading the catalogue installs nothing: it does not wait for the lock.
    EXPECT_EQ(cli.run({"list", "--json"}).exitCode, 0);
}

TEST_F(CliTest, ExportWritesASelectionOfTheInstalledApplications) {
    const std::string path = sandbox.path("instaladas.json");
    const test::CliRun run = cli.run({"export", path});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(Contains(run.error, "Selección de 2 aplicaciones instaladas guardada en"))
        << run.error;
    const std::vector<SelectionEntry> entries = ReadSelectionFile(path);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].file, "editor_setup.exe");
    EXPECT_EQ(entries[0].name, "Editor");
    EXPECT_EQ(entries[1].file, "setup.exe");
    EXPECT_EQ(entries[1].name, "Reproductor");

    EXPECT_EQ(cli.run({"export", sandbox.path("no/existe/x.json")}).exitCode, 1);
}

// A damaged state file is set aside; its warning reaches the person on standard error and
// the run's log, and the run goes on.
TEST_F(CliTest, ADamagedStateFileIsToldOnStandardErrorAndInTheRunLog) {
    ASSERT_EQ(cli.run({"list", "--json"}).exitCode, 0);
    // The data folder of this prefix, which the first run made.
    std::string folder;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.path("data/quenvo"))) {
        folder = entry.path().string();
    }
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/state.json") << "{\"format\": \"quenvo-state\", \"applications\": {";
    const std::vector<std::string> logsBefore = cli.runLogs();

    const test::CliRun run = cli.run({"list", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    const std::string warning =
        "El archivo de estado de Quenvo estaba dañado: se apartó como \"state.json.damaged-";
    EXPECT_TRUE(Contains(run.error, warning)) << run.error;
    EXPECT_FALSE(Contains(run.output, "dañado")) << run.output;
    const std::vector<std::string> logs = cli.runLogs();
    ASSERT_EQ(logs.size(), logsBefore.size() + 1);
    std::string log;
    for (const std::string& path : logs) {
        if (std::find(logsBefore.begin(), logsBefore.end(), path) == logsBefore.end()) {
            log = test::ReadFile(path);
        }
    }
    EXPECT_TRUE(Contains(log, "Estado: " + warning)) << log;
}

TEST_F(CliTest, WithoutAnyCatalogueTheRunEndsWith3) {
    stopServer();
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"list"}, {"install", "lector.msi"}, {"upgrade", "--all"}, {"export", "x.json"}}) {
        const test::CliRun run = cli.run(arguments);
        EXPECT_EQ(run.exitCode, 3) << arguments[0];
        EXPECT_TRUE(Contains(run.error, "No se pudo descargar el catálogo")) << run.error;
        EXPECT_TRUE(Contains(run.error, "No hay un catálogo de aplicaciones que usar."))
            << run.error;
    }
}

TEST_F(CliTest, ARefusedOrUnreadableCatalogueWithNothingKeptEndsWith3) {
    status = 404;
    EXPECT_EQ(cli.run({"list", "--json"}).exitCode, 3);
    status = 200;
    catalogue = "{ roto";
    const test::CliRun broken = cli.run({"list", "--json"});
    EXPECT_EQ(broken.exitCode, 3);
    EXPECT_TRUE(Contains(broken.error, "No hay un catálogo que se pueda leer")) << broken.error;
    EXPECT_EQ(broken.output, "");
}

TEST_F(CliTest, TheLastGoodCatalogueServesWhenTheFetchFailsAndTheOutputSaysSo) {
    ASSERT_EQ(cli.run({"list", "--json"}).exitCode, 0);
    stopServer();
    const test::CliRun run = cli.run({"list", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(Contains(run.error, "No se pudo descargar el catálogo")) << run.error;
    EXPECT_TRUE(Contains(run.error, "último catálogo descargado")) << run.error;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(run.output).get(root), simdjson::SUCCESS) << run.output;
    EXPECT_TRUE(root["lastGoodCatalogue"].get_bool().value());
    EXPECT_EQ(root["applications"].get_array().value().size(), 5U);

    // Nothing to update, so that the run ends without downloading.
    sandbox.write("prefix/system.reg",
                  MachineRegistry({{"Editor", "3.0"}, {"Reproductor", "3.0.20"}}));
    const std::string report = sandbox.path("informe.json");
    const test::CliRun upgrade = cli.run({"upgrade", "--all", "--report", report});
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.error;
    EXPECT_TRUE(Contains(upgrade.error, "No hay actualizaciones que instalar.")) << upgrade.error;
    ASSERT_EQ(parser.parse(test::ReadFile(report)).get(root), simdjson::SUCCESS);
    EXPECT_TRUE(root["lastGoodCatalogue"].get_bool().value());
    EXPECT_EQ(std::string(root["command"].get_string().value()), "upgrade");
    std::vector<std::string> outcomes;
    const simdjson::dom::array applications = root["applications"].get_array().value();
    for (simdjson::dom::element application : applications) {
        outcomes.emplace_back(application["outcome"].get_string().value());
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"up-to-date", "up-to-date"}));
}

} // namespace
} // namespace quenvo
