// Installers that a real installer builder makes, installed by the console program into a
// real Wine prefix: NSIS installers built by makensis at test time (a 32-bit and a 64-bit
// one with only an UninstallString, a 64-bit one that also writes a QuietUninstallString),
// served over HTTPS on 127.0.0.1 as kind "1" with NSIS's silent switch "/S", then removed
// through the store; and one whose silent command lacks "/S", whose uninstaller asks in a
// dialog on an X server until the time limit ends it.
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/nsis_installers.h"
#include "support/run_capture.h"
#include "support/sandbox.h"
#include "support/wine.h"
#if QUENVO_TEST_X_SERVER
#include "x11/x_server.h"
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <simdjson.h>
#include <string>
#include <thread>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
    // Kept in a variable of its own: a range over the temporary result would outlive it.
    const simdjson::dom::array applications = root["applications"].get_array().value();
    for (simdjson::dom::element application : applications) {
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

    // Builds the installers and serves them in a catalogue, each as kind "1" with "/S"; the
    // file names, for the command line.
    std::vector<std::string> serve(const std::vector<test::NsisInstaller>& installers) {
        const std::string base = url("/");
        std::string catalogue =
            "{\"Quenvo\":{" + Application("Quenvo", "quenvo.exe", "0", "", base) + "},\"NSIS\":{";
        std::vector<std::string> files;
        for (const test::NsisInstaller& installer : installers) {
            std::string problem;
            EXPECT_TRUE(test::BuildNsisInstaller(
                installer, sandbox.path("www/packages/" + installer.key + ".exe"), problem))
                << problem;
            catalogue += (files.empty() ? "" : ",") +
                         Application(installer.key, installer.key + ".exe", "1", "/S", base);
            files.push_back(installer.key + ".exe");
        }
        sandbox.write("www/bdzal12.json", catalogue + "}}");
        return files;
    }

    // Whether the installer's files and its uninstall entry are in the prefix.
    bool present(const test::NsisInstaller& installer) const {
        const std::string prefix = sandbox.path("prefix");
        return fs::exists(test::NsisProgramFolder(prefix, installer) + "/datos/datos.txt") &&
               test::NsisUninstallEntryPresent(prefix, installer);
    }
    // Whether nothing of them is left: neither the folder nor the entry.
    bool gone(const test::NsisInstaller& installer) const {
        const std::string prefix = sandbox.path("prefix");
        return !fs::exists(test::NsisProgramFolder(prefix, installer)) &&
               !test::NsisUninstallEntryPresent(prefix, installer);
    }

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
    std::vector<std::string> arguments = serve(installers);
    arguments.insert(arguments.begin(), "install");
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

// An NSIS uninstaller copies itself to a temporary folder, starts the copy and ends at once;
// the copy removes the program seconds later. The store reports "uninstalled" only once the
// files and the entry are gone, and never while they are still there.
TEST_F(CliNsisTest, EachNsisInstallerIsRemovedAndGoneWhenTheStoreSaysSoNotBefore) {
    const bool runs32Bit = test::WineRuns32BitPrograms();
    std::vector<test::NsisInstaller> installers;
    for (const test::NsisInstaller& installer : test::StandardNsisInstallers()) {
        if (installer.is64Bit || runs32Bit) {
            installers.push_back(installer);
        }
    }
    std::vector<std::string> install = serve(installers);
    install.insert(install.begin(), "install");
    const test::CliRun installed = cli.run(install);
    ASSERT_EQ(installed.exitCode, 0) << installed.error;

    const std::string report = sandbox.path("informe.json");
    for (const test::NsisInstaller& installer : installers) {
        SCOPED_TRACE(installer.key);
        ASSERT_TRUE(present(installer));
        fs::remove(report);
        const auto started = std::chrono::steady_clock::now();
        auto run = std::async(std::launch::async, [&] {
            return cli.run({"uninstall", installer.key + ".exe", "--report", report});
        });
        // Watched while the store runs: no report while anything of the program is left.
        bool seenPresentDuringTheRun = false;
        bool reportedWhilePresent = false;
        while (run.wait_for(50ms) != std::future_status::ready) {
            const bool reported = fs::exists(report);
            const bool stillThere = !gone(installer);
            seenPresentDuringTheRun = seenPresentDuringTheRun || stillThere;
            reportedWhilePresent = reportedWhilePresent || (reported && stillThere);
        }
        const test::CliRun removed = run.get();
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(removed.exitCode, 0) << removed.error;
        const std::map<std::string, Outcome> outcomes = ReadOutcomes(report);
        ASSERT_EQ(outcomes.count(installer.key), 1U) << test::ReadFile(report);
        EXPECT_EQ(outcomes.at(installer.key).outcome, "uninstalled")
            << outcomes.at(installer.key).message << "\n"
            << removed.error;
        EXPECT_TRUE(gone(installer));
        EXPECT_TRUE(seenPresentDuringTheRun);
        EXPECT_FALSE(reportedWhilePresent);
        // The copy waits three seconds before it removes anything.
        EXPECT_GE(took, 3s);
    }

    // Asked again, the store finds nothing to remove.
    std::vector<std::string> again = {"uninstall"};
    for (const test::NsisInstaller& installer : installers) {
        again.push_back(installer.key + ".exe");
    }
    again.insert(again.end(), {"--report", report});
    const test::CliRun second = cli.run(again);
    EXPECT_EQ(second.exitCode, 0) << second.error;
    for (const auto& [name, outcome] : ReadOutcomes(report)) {
        EXPECT_EQ(outcome.outcome, "not-installed") << name;
    }
}

#if QUENVO_TEST_X_SERVER
// Whether the X server shows a window whose name begins with `title`.
bool ShowsWindow(const std::string& display, const std::string& title) {
    const std::optional<std::string> tree =
        test::RunAndCapture({"xwininfo", "-display", display, "-root", "-tree"});
    return tree && Contains(*tree, "\"" + title);
}
#endif

// A silent command that is not silent: the uninstaller shows its confirmation dialog (on a
// real X server, so that it really opens) and waits for a person. The store ends it, and all
// it started, at the time limit and reports it failed; nothing was removed.
TEST_F(CliNsisTest, AnUninstallerThatAsksIsEndedAtTheLimitAndReportedFailed) {
#if QUENVO_TEST_X_SERVER
    const test::XServer xServer;
    if (!xServer.running()) {
        if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true") {
            FAIL() << "Xvfb could not be started, and CI must run this test";
        }
        GTEST_SKIP() << "Xvfb could not be started: an uninstaller's dialog is not tested";
    }
    const test::NsisInstaller asking{"QuenvoNsisPregunta", true,
                                     test::NsisInstaller::QuietCommand::Asking};
    const std::vector<std::string> files = serve({asking});
    const test::CliRun installed = cli.run({"install", files[0]});
    ASSERT_EQ(installed.exitCode, 0) << installed.error;
    ASSERT_TRUE(present(asking));

    cli.environment["DISPLAY"] = xServer.display();
    const std::string report = sandbox.path("informe.json");
    auto run = std::async(std::launch::async, [&] {
        return cli.run({"uninstall", "--program", asking.key, "--installer-timeout", "10",
                        "--report", report});
    });
    const std::string dialog = asking.key + " Uninstall: Confirmation";
    bool dialogOpened = false;
    while (run.wait_for(200ms) != std::future_status::ready) {
        dialogOpened = dialogOpened || ShowsWindow(xServer.display(), dialog);
    }
    const test::CliRun removal = run.get();
    EXPECT_TRUE(dialogOpened) << "the uninstaller's dialog never showed";
    EXPECT_EQ(removal.exitCode, 1) << removal.error;
    const std::map<std::string, Outcome> outcomes = ReadOutcomes(report);
    ASSERT_EQ(outcomes.count(asking.key), 1U) << test::ReadFile(report);
    EXPECT_EQ(outcomes.at(asking.key).outcome, "failed");
    EXPECT_TRUE(Contains(outcomes.at(asking.key).message, "no terminó en 10 s"))
        << outcomes.at(asking.key).message;
    EXPECT_TRUE(present(asking));
    // The dialog went with the uninstaller.
    EXPECT_FALSE(ShowsWindow(xServer.display(), dialog));
#else
    GTEST_SKIP() << "built without xcb: an uninstaller's dialog on an X server is not tested";
#endif
}

} // namespace
} // namespace quenvo
