// Installers that a real installer builder makes, installed by the console program into a
// real Wine prefix: NSIS installers built by makensis at test time (a 32-bit and a 64-bit
// one with only an UninstallString, a 64-bit one that also writes a QuietUninstallString),
// served over HTTPS on 127.0.0.1 as kind "1" with NSIS's silent switch "/S".
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/nsis_installers.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using test::Contains;

// One catalogue application of 13 values, version "1.0" as the installers declare it.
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

struct Outcome {
    std::string outcome;
    std::string message;
};

// The report's outcome and message per application name.
std::map<std::string, Outcome> ReadOutcomes(const std::string& path) {
    std::map<std::string, Outcome> outcomes;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const std::string text = test::ReadFile(path);
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << "not a report: " << text;
        return outcomes;
    }
    for (simdjson::dom::element application : root["applications"].get_array().value()) {
        outcomes[std::string(application["name"].get_string().value())] = {
            std::string(application["outcome"].get_string().value()),
            std::string(application["message"].get_string().value())};
    }
    return outcomes;
}

class CliNsisTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        if (const std::string missing = test::MissingTools({"wine", "makensis"});
            !missing.empty()) {
            GTEST_SKIP() << missing << ": installers built by NSIS are not tested";
        }
        fs::create_directories(sandbox.path("www/packages"));
        ASSERT_TRUE(server_.server().set_mount_point("/", sandbox.path("www")));
        server_.start();
        cli.environment["QUENVO_CATALOG_URL"] = server_.url("/bdzal12.json");
        if (test::HttpServer::canServeTls()) {
            cli.environment["QUENVO_CA_BUNDLE"] = test::HttpServer::caFile();
        }
        cli.environment["WINEDEBUG"] = "-all";
        cli.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    }

    std::string url(const std::string& path) const { return server_.url(path); }

    test::CliProcess cli{sandbox};

  private:
    test::HttpServer server_{test::HttpServer::canServeTls() ? test::HttpServer::Kind::Tls
                                                             : test::HttpServer::Kind::Plain};
};

// What a real NSIS installer does that the test programs never did: it chooses its registry
// view and its Program Files folder by its own processor (a 32-bit one is redirected to
// WOW6432Node and to "Program Files (x86)"), and the store must find its entry either way.
TEST_F(CliNsisTest, EachNsisInstallerIsInstalledSilentlyAndFoundInTheRegistry) {
    const std::vector<test::NsisInstaller> installers = test::StandardNsisInstallers();
    const std::string base = url("/");
    std::string catalogue =
        "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) + "},\"NSIS\":{";
    std::vector<std::string> arguments = {"install"};
    for (const test::NsisInstaller& installer : installers) {
        std::string problem;
        ASSERT_TRUE(test::BuildNsisInstaller(
            installer, sandbox.path("www/packages/" + installer.key + ".exe"), problem))
            << problem;
        catalogue += (arguments.size() > 1 ? "," : "") +
                     Application(installer.key, installer.key + ".exe", "1", "/S", base);
        arguments.push_back(installer.key + ".exe");
    }
    sandbox.write("www/bdzal12.json", catalogue + "}}");
    const std::string report = sandbox.path("informe.json");
    arguments.insert(arguments.end(), {"--report", report});
    const std::string prefix = sandbox.path("prefix");
    const bool runs32Bit = test::WineRuns32BitPrograms();

    const test::CliRun run = cli.run(arguments);
    EXPECT_EQ(run.exitCode, runs32Bit ? 0 : 1) << run.error;
    const std::map<std::string, Outcome> outcomes = ReadOutcomes(report);
    ASSERT_EQ(outcomes.size(), installers.size()) << test::ReadFile(report);
    for (const test::NsisInstaller& installer : installers) {
        SCOPED_TRACE(installer.key);
        const Outcome& outcome = outcomes.at(installer.key);
        const std::string folder = test::NsisProgramFolder(prefix, installer);
        if (installer.is64Bit || runs32Bit) {
            EXPECT_EQ(outcome.outcome, "installed") << outcome.message << "\n" << run.error;
            EXPECT_TRUE(fs::exists(folder + "/leeme.txt"));
            EXPECT_TRUE(fs::exists(folder + "/datos/datos.txt"));
            EXPECT_TRUE(fs::exists(folder + "/desinstalar.exe"));
            EXPECT_TRUE(test::NsisUninstallEntryPresent(prefix, installer));
        } else {
            // Wine here runs no 32-bit program: the installer failed to start, and says why.
            EXPECT_EQ(outcome.outcome, "failed");
            EXPECT_TRUE(Contains(outcome.message, "Es un programa de 32 bits")) << outcome.message;
            EXPECT_FALSE(fs::exists(folder));
            EXPECT_FALSE(test::NsisUninstallEntryPresent(prefix, installer));
        }
    }
    // The catalogue now links each installed application to its entry, in either view.
    const test::CliRun list = cli.run({"list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.error;
    for (const test::NsisInstaller& installer : installers) {
        const bool installed = installer.is64Bit || runs32Bit;
        EXPECT_EQ(Contains(list.output, "\"name\": \"" + installer.key + "\", \"file\": \"" +
                                            installer.key +
                                            ".exe\", \"latestVersion\": \"1.0\", "
                                            "\"installedVersion\": \"1.0\", \"state\": "
                                            "\"installed\""),
                  installed)
            << installer.key << "\n"
            << list.output;
    }
}

} // namespace
} // namespace quenvo
