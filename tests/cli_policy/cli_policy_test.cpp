// The console program's commands under an administrator's policy, run in this process over
// a store built with the policy (as main builds it with the machine's): excluded applications
// in install and upgrade, skip choices the policy does not allow, and a run that a pending
// restart stops. The catalogue is served on 127.0.0.1; the prefix's registry is a file.
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "core/store/store.h"
#include "support/http_server.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// One application of the catalogue, with every field the store reads.
std::string ApplicationJson(const std::string& name, const std::string& file,
                            const std::string& version) {
    return "\"" + name + "\":{\"v1\":\"" + name + "\",\"v2\":\"" + file +
           "\",\"v3\":\"\",\"v4\":\"" + version +
           "\",\"v5\":\"Descripción\",\"v6\":\"1048576\",\"v7\":\"https://127.0.0.1/" + file +
           "\",\"v8\":\"1\",\"v9\":\"/S\",\"v10\":\"\",\"v11\":\"\",\"v12\":\"\","
           "\"v13\":\"7\"}";
}

// The catalogue: the store's own category first (hidden), then three applications.
std::string CatalogueJson() {
    return "{\"Quenvo\":{" + ApplicationJson("Quenvo", "quenvo_setup.exe", "1.0") +
           "},\"Utilidades\":{" + ApplicationJson("Editor", "editor_setup.exe", "3.0") + "," +
           ApplicationJson("Lector", "lector.msi", "2.0") + "," +
           ApplicationJson("Visor", "visor.zip", "5") + "}}";
}

// Editor 2.9 is installed: the catalogue's 3.0 is its update.
const std::string kUninstallEntries = "WINE REGISTRY Version 2\n"
                                      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
                                      "Uninstall\\\\Editor] 1700000000\n"
                                      "\"DisplayName\"=\"Editor\"\n"
                                      "\"DisplayVersion\"=\"2.9\"\n";

struct Report {
    std::int64_t exitCode = -1;
    bool restartPendingBefore = false;
    std::string message;
    // Outcome by application name.
    std::map<std::string, std::string> outcomes;
};

Report ReadReport(const std::string& path) {
    Report report;
    const std::string text = test::ReadFile(path);
    simdjson::dom::parser parser;
    simdjson::dom::object root;
    simdjson::dom::array applications;
    std::string_view message;
    if (parser.parse(text).get(root) != simdjson::SUCCESS ||
        root["exitCode"].get_int64().get(report.exitCode) != simdjson::SUCCESS ||
        root["restartPendingBefore"].get_bool().get(report.restartPendingBefore) !=
            simdjson::SUCCESS ||
        root["message"].get_string().get(message) != simdjson::SUCCESS ||
        root["applications"].get_array().get(applications) != simdjson::SUCCESS) {
        ADD_FAILURE() << "not a report: " << text;
        return report;
    }
    report.message = message;
    for (const simdjson::dom::element application : applications) {
        std::string_view name;
        std::string_view outcome;
        if (application["name"].get_string().get(name) != simdjson::SUCCESS ||
            application["outcome"].get_string().get(outcome) != simdjson::SUCCESS) {
            ADD_FAILURE() << "not an application: " << text;
            continue;
        }
        report.outcomes[std::string(name)] = std::string(outcome);
    }
    return report;
}

class CliPolicyTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        server_.server().Get("/bdzal12.json", [](const httplib::Request&, httplib::Response& out) {
            out.set_content(CatalogueJson(), "application/json");
        });
        server_.start();
        for (const char* folder : {"program", "data", "state", "tmp", "home", "prefix"}) {
            fs::create_directories(sandbox.path(folder));
        }
        sandbox.write("prefix/system.reg", kUninstallEntries);
    }

    // Runs a command over a store that carries `policy`; the report's path is returned in
    // `reportFile`.
    int run(const Policy& policy, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, {"--report", reportFile});
        Store store(FolderStorePlace(server_.url("/bdzal12.json"), sandbox.path("program/"),
                                     sandbox.path("data/state.json")),
                    {}, policy);
        return cli::RunCommandLine(store, arguments);
    }

    const std::string reportFile = sandbox.path("report.json");

  private:
    test::ScopedEnv prefix_{"WINEPREFIX", sandbox.path("prefix")};
    test::ScopedEnv temp_{"TEMP", sandbox.path("tmp")};
    test::ScopedEnv data_{"XDG_DATA_HOME", sandbox.path("data")};
    test::ScopedEnv state_{"XDG_STATE_HOME", sandbox.path("state")};
    test::ScopedEnv home_{"HOME", sandbox.path("home")};
    test::ScopedEnv catalogue_{"QUENVO_CATALOG_URL", std::nullopt};
    test::ScopedEnv source_{"QUENVO_SOURCE", std::nullopt};
    test::HttpServer server_{test::HttpServer::Kind::Plain};
};

Policy Excluding(std::vector<std::string> files) {
    Policy policy;
    policy.excludedApplications = std::move(files);
    return policy;
}

TEST_F(CliPolicyTest, InstallNeverTakesAnExcludedApplication) {
    EXPECT_EQ(run({}, {"install", "--dry-run", "editor_setup.exe", "lector.msi"}), 0);
    Report report = ReadReport(reportFile);
    EXPECT_EQ(report.outcomes["Editor"], "would-install");
    EXPECT_EQ(report.outcomes["Lector"], "would-install");

    // The file name matches in any letter case, and --force does not override the policy.
    const Policy policy = Excluding({"LECTOR.MSI"});
    EXPECT_EQ(run(policy, {"install", "--dry-run", "--force", "editor_setup.exe", "lector.msi"}),
              0);
    report = ReadReport(reportFile);
    EXPECT_EQ(report.outcomes["Editor"], "would-install");
    EXPECT_EQ(report.outcomes["Lector"], "excluded");

    // A real run with only excluded applications installs nothing and is done.
    EXPECT_EQ(run(policy, {"install", "lector.msi"}), 0);
    report = ReadReport(reportFile);
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.outcomes, (std::map<std::string, std::string>{{"Lector", "excluded"}}));
}

TEST_F(CliPolicyTest, UpgradeLeavesAnExcludedApplicationWhereItIs) {
    EXPECT_EQ(run({}, {"upgrade", "--all", "--dry-run"}), 0);
    EXPECT_EQ(ReadReport(reportFile).outcomes["Editor"], "would-install");

    EXPECT_EQ(run(Excluding({"editor_setup.exe"}), {"upgrade", "--all", "--dry-run"}), 0);
    EXPECT_EQ(ReadReport(reportFile).outcomes["Editor"], "excluded");
}

TEST_F(CliPolicyTest, UpgradeIgnoresSkipChoicesThePolicyDoesNotAllow) {
    sandbox.write("data/state.json",
                  R"({"format": "quenvo-state", "formatVersion": 1, "applications": {)"
                  R"("Editor": {"skippedVersion": "3.0"}}})");
    EXPECT_EQ(run({}, {"upgrade", "--all", "--dry-run"}), 0);
    EXPECT_EQ(ReadReport(reportFile).outcomes["Editor"], "skipped");

    Policy forbidding;
    forbidding.allowSkipVersion = false;
    EXPECT_EQ(run(forbidding, {"upgrade", "--all", "--dry-run"}), 0);
    EXPECT_EQ(ReadReport(reportFile).outcomes["Editor"], "would-install");
}

TEST_F(CliPolicyTest, APendingRestartStopsTheRunOnlyWhenThePolicySaysSo) {
    // A rename queued for the next start, as Wine keeps what MoveFileEx queued.
    sandbox.write("prefix/system.reg",
                  kUninstallEntries +
                      "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager] 1700000000\n"
                      "\"PendingFileRenameOperations\"=str(7):\"\\\\??\\\\C:\\\\a.txt\\0\\\\??"
                      "\\\\C:\\\\b.txt\\0\"\n");
    Policy stopping;
    stopping.rebootPendingAction = RebootPendingAction::Stop;
    for (const char* command : {"install", "upgrade"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments = {command};
        arguments.emplace_back(std::string(command) == "install" ? "editor_setup.exe" : "--all");
        EXPECT_EQ(run(stopping, arguments), cli::kExitRestartPending);
        const Report report = ReadReport(reportFile);
        EXPECT_EQ(report.exitCode, 94) << "a POSIX exit status keeps 8 bits";
        EXPECT_TRUE(report.restartPendingBefore);
        EXPECT_NE(report.message.find("reinici"), std::string::npos) << report.message;
        EXPECT_NE(report.message.find("RebootPendingAction=stop"), std::string::npos);
        EXPECT_TRUE(report.outcomes.empty()) << "nothing was installed";
    }

    // The default goes on, and the report still says that a restart was pending.
    EXPECT_EQ(run({}, {"upgrade", "--all", "--dry-run"}), 0);
    Report report = ReadReport(reportFile);
    EXPECT_TRUE(report.restartPendingBefore);
    EXPECT_EQ(report.outcomes["Editor"], "would-install");

    // Without a marker, a stopping policy changes nothing.
    sandbox.write("prefix/system.reg", kUninstallEntries);
    EXPECT_EQ(run(stopping, {"upgrade", "--all", "--dry-run"}), 0);
    report = ReadReport(reportFile);
    EXPECT_FALSE(report.restartPendingBefore);
    EXPECT_EQ(report.outcomes["Editor"], "would-install");
}

} // namespace
} // namespace quenvo
