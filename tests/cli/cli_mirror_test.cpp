// A mirror filled once by the console program and installed from: what the catalogue's own
// server sends, a second fill that asks it for nothing, and a mirror that lacks a file or
// holds a wrong one, where the catalogue's address serves it instead and the report says so.
#include "cli/cli_process.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <simdjson.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using test::Sha256Of;

// One application of the test catalogue: `name` is both its JSON key and v1, `file` is v2 and the
// last part of its v7 address, and `kind` goes into v8.
struct Package {
    std::string name;
    std::string file;
    std::string kind;
};

// One category with the packages, after the store's own hidden one.
std::string CatalogueJson(const std::vector<Package>& packages, const std::string& base) {
    // The store's own entry comes first, under a category of its own, and its address is not on
    // the test server; the packages' category, "Utilidades", is opened at the end and left open
    // for the loop.
    std::string json = R"({"Quenvo":{"Quenvo":{"v1":"Quenvo","v2":"q.exe","v3":"","v4":"1",)"
                       R"("v5":"","v6":"1","v7":"https://127.0.0.1/q.exe","v8":"0","v9":"",)"
                       R"("v10":"","v11":"","v12":"","v13":"1"}},"Utilidades":{)";
    // Tells whether a comma must go before the next application's key.
    bool first = true;
    for (const Package& package : packages) {
        // The 13 values v1 to v13 in order; v7 joins `base` and `file`, so with the server's
        // "/packages/" address as `base`, tool.exe gets an address ending in /packages/tool.exe,
        // the file the server mounts.
        const std::vector<std::string> values = {
            package.name, package.file, "", "1.0", "", "1000", base + package.file,
            package.kind, "",           "", "",    "", "2"};
        json += std::string(first ? "" : ",") + "\"" + package.name + "\":{";
        first = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Each value becomes "vN":"value" with N counted from 1, so Visor's object begins
            // {"v1":"Visor","v2":"visor.zip".
            json += (i == 0 ? "\"v" : ",\"v") + std::to_string(i + 1) + "\":\"" + values[i] + "\"";
        }
        json += "}";
    }
    // Closes the packages' category and then the whole catalogue.
    return json + "}}";
}

struct ReportedApplication {
    std::string outcome;
    std::string source;
    std::string mirrorNote;
};

// Keyed by each application's "file", so a later entry with the same file replaces an earlier one;
// a report that does not parse records a failure and gives an empty map, whose lookups then yield
// empty fields and fail the outcome checks as well.
std::map<std::string, ReportedApplication> ReadReportedApplications(const std::string& path) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::map<std::string, ReportedApplication> applications;
    const std::string text = test::ReadFile(path);
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << "not a report: " << text;
        return applications;
    }
    // `value()` throws when "applications" is missing or not an array, which ends the test as
    // failed.
    const simdjson::dom::array list = root["applications"].get_array().value();
    for (simdjson::dom::element application : list) {
        ReportedApplication entry;
        entry.outcome = std::string(application["outcome"].get_string().value());
        // "source" may be JSON null, and then stays empty, while "mirrorNote" must always be a
        // string.
        if (!application["source"].is_null()) {
            entry.source = std::string(application["source"].get_string().value());
        }
        entry.mirrorNote = std::string(application["mirrorNote"].get_string().value());
        applications[std::string(application["file"].get_string().value())] = entry;
    }
    return applications;
}

// Serves the sandbox's "www" folder over HTTP(S) and counts, per file, how many package bodies the
// server has sent, so the tests can tell a fetch from a file taken from the mirror.
class CliMirrorTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("www/packages"));
        // Everything under "www" is served from "/": www/bdzal12.json is the catalogue's address
        // and www/packages/tool.exe is /packages/tool.exe.
        ASSERT_TRUE(server_.server().set_mount_point("/", sandbox.path("www")));
        server_.server().set_logger(
            [this](const httplib::Request& request, const httplib::Response&) {
                // The worker's size probe carries no User-Agent; a body sent has one.
                if (request.path.starts_with("/packages/") && request.has_header("User-Agent")) {
                    const std::lock_guard lock(mutex_);
                    // `substr(10)` drops "/packages/" (10 characters), so "/packages/tool.exe"
                    // counts under "tool.exe"; the lock is needed because the logger runs on the
                    // server's threads while the test reads through `bodiesSent`.
                    ++bodies_[request.path.substr(10)];
                }
            });
        server_.start();
        // Written once the server runs: the catalogue names its port.
        test::MakeZip(sandbox.path("www/packages/visor.zip"),
                      {{"visor.exe", std::string(40000, 'v')}, {"leeme.txt", "Visor"}});
        // 60000 bytes of 't'; the refresh test later continues from exactly this length.
        sandbox.write("www/packages/tool.exe", std::string(60000, 't'));
        sandbox.write("www/bdzal12.json", CatalogueJson({{"Visor", "visor.zip", "p1"},
                                                         {"Herramienta", "tool.exe", "p3"}},
                                                        server_.url("/packages/")));
        sandbox.write(
            "www/bdzal12.sha256",
            Sha256Of(test::ReadFile(sandbox.path("www/packages/visor.zip"))) + "  visor.zip\n" +
                Sha256Of(test::ReadFile(sandbox.path("www/packages/tool.exe"))) + "  tool.exe\n");

        cli.environment["QUENVO_CATALOG_URL"] = server_.url("/bdzal12.json");
        // A CA bundle is given only when the server speaks TLS; otherwise the empty default leaves
        // the variable unset.
        if (test::HttpServer::canServeTls()) {
            cli.environment["QUENVO_CA_BUNDLE"] = test::HttpServer::caFile();
        }
    }

    int bodiesSent(const std::string& file) {
        const std::lock_guard lock(mutex_);
        // `operator[]` gives 0 for a file never fetched, and records it.
        return bodies_[file];
    }

    test::CliProcess cli{sandbox};

  private:
    // TLS whenever the test machine can serve it, plain HTTP otherwise.
    test::HttpServer server_{test::HttpServer::canServeTls() ? test::HttpServer::Kind::Tls
                                                             : test::HttpServer::Kind::Plain};
    std::mutex mutex_;
    std::map<std::string, int> bodies_;
};

TEST_F(CliMirrorTest, AMirrorIsFilledOnceAndServesTheInstallationsUnlessItsFileFails) {
    const std::string mirror = sandbox.path("mirror");
    const test::CliRun fill = cli.run({"download", "--to", mirror, "visor.zip", "tool.exe"});
    ASSERT_EQ(fill.exitCode, 0) << fill.error;
    // The catalogue and its sum list are copied byte for byte to the mirror's root, beside the
    // packages.
    for (const char* name : {"bdzal12.json", "bdzal12.sha256"}) {
        EXPECT_EQ(test::ReadFile(mirror + "/" + name), test::ReadFile(sandbox.path("www/") + name));
    }
    for (const char* name : {"visor.zip", "tool.exe"}) {
        EXPECT_EQ(test::ReadFile(mirror + "/" + name),
                  test::ReadFile(sandbox.path("www/packages/") + name));
        EXPECT_EQ(bodiesSent(name), 1) << name;
    }

    // Filled again: what is there and matches the list is not asked for.
    const test::CliRun again = cli.run({"download", "--to", mirror, "--report",
                                        sandbox.path("again.json"), "visor.zip", "tool.exe"});
    ASSERT_EQ(again.exitCode, 0) << again.error;
    // The second fill sends no body, yet the report below still gives "downloaded" for tool.exe.
    EXPECT_EQ(bodiesSent("visor.zip"), 1);
    EXPECT_EQ(bodiesSent("tool.exe"), 1);
    EXPECT_EQ(ReadReportedApplications(sandbox.path("again.json"))["tool.exe"].outcome,
              "downloaded");

    const test::CliRun fromMirror = cli.run({"install", "--source", mirror, "--report",
                                             sandbox.path("first.json"), "visor.zip", "tool.exe"});
    ASSERT_EQ(fromMirror.exitCode, 0) << fromMirror.error;
    for (const auto& [file, application] : ReadReportedApplications(sandbox.path("first.json"))) {
        EXPECT_EQ(application.outcome, "installed") << file;
        EXPECT_EQ(application.source, "mirror") << file;
    }
    // Installing from the mirror asks the server for no package.
    EXPECT_EQ(bodiesSent("visor.zip"), 1);
    EXPECT_EQ(bodiesSent("tool.exe"), 1);

    // A file of the same name that the list refuses, and a file that is gone.
    sandbox.write("mirror/tool.exe", "otra cosa");
    fs::remove(mirror + "/visor.zip");
    // Installed already: --force installs them again, through the mirror's fallback.
    const test::CliRun fallback =
        cli.run({"install", "--force", "--source", mirror + "/", "--report",
                 sandbox.path("second.json"), "visor.zip", "tool.exe"});
    ASSERT_EQ(fallback.exitCode, 0) << fallback.error;
    auto report = ReadReportedApplications(sandbox.path("second.json"));
    for (const char* file : {"visor.zip", "tool.exe"}) {
        EXPECT_EQ(report[file].outcome, "installed") << file;
        EXPECT_EQ(report[file].source, "origin") << file;
        EXPECT_FALSE(report[file].mirrorNote.empty()) << file;
        // Each count rises from 1 to 2: one body from the catalogue's address per file.
        EXPECT_EQ(bodiesSent(file), 2) << file;
    }
    // Only the wrong file's note must name SHA-256; the missing file's note needs only to be
    // non-empty.
    EXPECT_NE(report["tool.exe"].mirrorNote.find("SHA-256"), std::string::npos)
        << report["tool.exe"].mirrorNote;
}

// The publisher ships a larger installer under the same name: the mirror's old file is
// continued, fails its sum, and is fetched whole in the same run.
TEST_F(CliMirrorTest, AMirrorRefreshTakesAReplacedLargerFileInOneRun) {
    const std::string mirror = sandbox.path("mirror");
    ASSERT_EQ(cli.run({"download", "--to", mirror, "tool.exe"}).exitCode, 0);
    // 90000 bytes whose first 60000 differ from the old 't' bytes, so continuing the old
    // 60000-byte file appends bytes 60000 to 89999 and gives a file whose sum is not the listed
    // one.
    const std::string newer = std::string(60000, 'n') + std::string(30000, 'N');
    sandbox.write("www/packages/tool.exe", newer);
    sandbox.write("www/bdzal12.sha256",
                  Sha256Of(test::ReadFile(sandbox.path("www/packages/visor.zip"))) +
                      "  visor.zip\n" + Sha256Of(newer) + "  tool.exe\n");
    const test::CliRun refresh =
        cli.run({"download", "--to", mirror, "--report", sandbox.path("refresh.json"), "tool.exe"});
    ASSERT_EQ(refresh.exitCode, 0) << refresh.error;
    // `EXPECT_TRUE` on `==` keeps a failure from printing two strings of 90000 bytes.
    EXPECT_TRUE(test::ReadFile(mirror + "/tool.exe") == newer);
    EXPECT_EQ(ReadReportedApplications(sandbox.path("refresh.json"))["tool.exe"].outcome,
              "downloaded");
    // Three bodies: the first fill, the continuation of the old file, and the whole new file.
    EXPECT_EQ(bodiesSent("tool.exe"), 3);
}

} // namespace
} // namespace quenvo
