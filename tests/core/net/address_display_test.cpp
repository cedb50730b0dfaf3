// Addresses as logs and messages show them: without a user name or a password, and
// otherwise untouched.
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/net/address_display.h"
#include "core/report/run_report.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace quenvo {
namespace {

TEST(AddressDisplayTest, TheUserInformationGoesAndNothingElse) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"https://user:secret@host.example/bdzal12.json", "https://host.example/bdzal12.json"},
        {"http://user@host.example:8080/a", "http://host.example:8080/a"},
        {"https://@host.example/a", "https://host.example/a"},
        {"https://user:secret@host.example", "https://host.example"},
        {"HTTPS://User:Secret@Host.Example/A", "HTTPS://Host.Example/A"},
        {"ftp://u:p@h.example", "ftp://h.example"},
        // A raw "@" inside the password: everything up to the last one goes.
        {"https://user:p@ss@host.example/a", "https://host.example/a"},
        {"https://user:p%40ss@host.example/a", "https://host.example/a"},
        // "@" after the authority is the path's, the query's or the fragment's.
        {"https://host.example/~user@home/a.exe", "https://host.example/~user@home/a.exe"},
        {"https://host.example/a.exe?mail=me@example.com",
         "https://host.example/a.exe?mail=me@example.com"},
        {"https://host.example#me@x", "https://host.example#me@x"},
        {"https://host.example?x=u:p@h", "https://host.example?x=u:p@h"},
        {"https://u:p@host.example/x?y=a@b", "https://host.example/x?y=a@b"},
        // IPv6 hosts stay whole, with their port and zone.
        {"https://user:secret@[::1]:8443/a", "https://[::1]:8443/a"},
        {"https://[2001:db8::1]/a@b", "https://[2001:db8::1]/a@b"},
        {"http://u@[fe80::1%25eth0]/", "http://[fe80::1%25eth0]/"},
        // No address: a folder, a file, a name.
        {"C:\\mirror\\user@host\\a.exe", "C:\\mirror\\user@host\\a.exe"},
        {"/srv/mirror/u:p@x/a.exe", "/srv/mirror/u:p@x/a.exe"},
        {"\\\\server\\share\\u@x", "\\\\server\\share\\u@x"},
        {"", ""},
        {"https://", "https://"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::WithoutUserInfo(c.given), c.shown) << c.given;
    }
}

TEST(AddressDisplayTest, AddressesInsideATextLoseTheirUserInformation) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"No se pudo descargar el catálogo de https://u:p@h.example/c.json: timeout",
         "No se pudo descargar el catálogo de https://h.example/c.json: timeout"},
        {"código 404 (https://u:p@h.example)", "código 404 (https://h.example)"},
        {"Catálogo: https://u:p@h.example; resultado: correcto",
         "Catálogo: https://h.example; resultado: correcto"},
        {"a http://a:b@x.example/1 y \"https://c:d@y.example/2\" y <ftp://e@z.example>",
         "a http://x.example/1 y \"https://y.example/2\" y <ftp://z.example>"},
        {"escriba a soporte@example.com", "escriba a soporte@example.com"},
        {"https://h.example/a@b luego u:p@h", "https://h.example/a@b luego u:p@h"},
        {"nada://", "nada://"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::WithoutUserInfoInText(c.given), c.shown) << c.given;
    }
}

using AddressLogTest = test::SandboxTest;

// Every line reaches the file without the password, whoever wrote it; the report's texts too.
TEST_F(AddressLogTest, TheRunLogAndTheReportKeepNoPassword) {
    auto log = std::make_shared<RunLog>(sandbox.path());
    ASSERT_TRUE(log->isOpen());
    SetCurrentRunLog(log);
    LogLine(CatalogueFetchLine("https://ana:clave1@h.example/bdzal12.json", "", false));
    LogLine(Sha256ListFetchLine("https://ana:clave2@h.example/sha256.txt", "código 401", false));
    LogLine("Espejo: http://ana:clave3@espejo.example/x.exe; se usa la dirección del catálogo");
    SetCurrentRunLog(nullptr);
    const std::string text = test::ReadFile(log->path());
    for (const char* secret : {"ana", "clave1", "clave2", "clave3"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
    EXPECT_NE(text.find("Catálogo: https://h.example/bdzal12.json; resultado: correcto"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Lista SHA-256: https://h.example/sha256.txt; resultado: error"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Espejo: http://espejo.example/x.exe;"), std::string::npos) << text;

    report::RunReport run;
    report::ApplicationReport application;
    application.name = "Editor";
    application.message = "No se pudo descargar https://ana:clave4@h.example/e.exe";
    application.mirrorNote = "El espejo https://ana:clave5@espejo.example/ no sirvió";
    run.applications = {application};
    const std::string json = report::RunReportJson(run);
    EXPECT_EQ(json.find("clave"), std::string::npos) << json;
    EXPECT_NE(json.find("https://h.example/e.exe"), std::string::npos) << json;
}

} // namespace
} // namespace quenvo
