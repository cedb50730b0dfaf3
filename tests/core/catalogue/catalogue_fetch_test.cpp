/*
 * Tests that FetchCatalogue and FetchCatalogueKeepingLastGood download a catalogue from a local
 * test server and write it to a target file. The fixture serves one good document and several
 * broken answers, and it pre-fills the target, so each test can check both the error message and
 * whether the earlier file survived. fetchError turns a FetchError into its text, which lets most
 * tests compare messages directly. The TLS fixture checks that the extra certificate authority
 * named by QUENVO_CA_BUNDLE decides whether an HTTPS fetch succeeds.
 */
#include "core/catalogue/catalogue_fetch.h"
#include "platform/clock.h"
#include "support/http_server.h"
#include "support/sandbox.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <string>
#include <thread>

namespace quenvo {
namespace {

// Smallest body the good route returns; a successful fetch must store exactly these 26 bytes.
constexpr const char* kDocument = "{\"Sistema\":{},\"Juegos\":{}}";

// Registers every route before start(), so each test can reach all answers on one server.
class CatalogueFetchTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        server.server().Get("/bdzal12.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kDocument, "application/json");
        });
        // The HTML body checks that an error page is never written in place of the catalogue.
        server.server().Get("/missing.json", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        // The expected "código 302" message shows the redirect is reported as a failure rather
        // than followed.
        server.server().Get("/moved.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/bdzal12.json");
        });
        // Promises more than it sends, then drops the connection.
        server.server().Get("/cut.json", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes but sends only 11; the second call comes with offset 11, and
            // returning false there ends the response early.
            res.set_content_provider(1000, "application/json",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             return false;
                                         }
                                         sink.write("{\"Sistema\":", 11);
                                         return true;
                                     });
        });
        // Sends one byte, then waits 2 seconds before ending, which is longer than the 1 that
        // AStalledTransferGivesUp passes as its second limit.
        server.server().Get("/stall.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/json", [](size_t, httplib::DataSink& sink) {
                    sink.write("{", 1);
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    return false;
                });
        });
        server.start();
        // The target exists with known text, so a refused fetch can be shown to leave it
        // untouched.
        target = sandbox.write("bdzal12.json", "old content");
    }

    // Only FetchError is caught; any other exception escapes and fails the test. A fetch that
    // succeeds gives "no error".
    std::string fetchError(const std::string& url, FetchLimits limits = {}) {
        try {
            FetchCatalogue(url, target, limits);
        } catch (const FetchError& error) {
            return error.what();
        }
        return "no error";
    }

    test::HttpServer server;
    std::string target;
};

TEST_F(CatalogueFetchTest, StoresTheDocumentExactlyAsReceived) {
    FetchCatalogue(server.url("/bdzal12.json"), target);
    EXPECT_EQ(test::ReadFile(target), kDocument);
}

// Each case writes the old file again, fetches, and then checks the message, the old bytes and
// that no stray file was left.
TEST_F(CatalogueFetchTest, FailuresNameTheirCauseAndKeepThePreviousFileAsItWas) {
    struct Case {
        std::string url;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {server.url("/missing.json"), "Respuesta inesperada del servidor: código 404"},
        {server.url("/moved.json"), "Respuesta inesperada del servidor: código 302"},
        {"http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json",
         ": no se pudo conectar con el servidor (código 7 de libcurl)"},
        {server.url("/cut.json"), "No se pudo descargar el catálogo de "},
        {"ftp://127.0.0.1/bdzal12.json", "No se pudo descargar el catálogo de "},
    };
    // Non-ASCII bytes and mixed line endings show that the old file is kept byte for byte, not
    // rewritten.
    const std::string previous = "{\"Sistema\":{\"a\":{}}}\n\xef\xbb\xbf\r\n";
    for (const Case& c : cases) {
        sandbox.write("bdzal12.json", previous);
        const std::string message = fetchError(c.url);
        EXPECT_NE(message.find(c.mentions), std::string::npos) << c.url << ": " << message;
        // The store's own words come first; the cause only after a colon, in Spanish too.
        EXPECT_TRUE(message.starts_with("No se pudo ") || message.starts_with("Respuesta "))
            << message;
        // The earlier file must still hold exactly what was written before the failed fetch.
        EXPECT_EQ(test::ReadFile(target), previous) << c.url;
        // Nothing of the failed answer stays beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.root()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.url;
    }
}

// After a good fetch, the target's modification time is set to a known instant, and the expected
// note is built from it.
TEST_F(CatalogueFetchTest, AFailureAfterAGoodFetchNamesTheLastGoodCatalogue) {
    FetchCatalogue(server.url("/bdzal12.json"), target);
    // A known date, so that the note can be checked to the minute.
    const std::chrono::sys_seconds noon =
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours{12};
    const auto written = std::chrono::file_clock::from_sys(noon);
    std::filesystem::last_write_time(target, written);
    std::tm local{};
    // The note is formatted in local time, so the expected text goes through platform::localTime
    // from the same instant.
    const std::time_t when =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    ASSERT_TRUE(platform::localTime(when, local));
    char expected[64] = {};
    std::strftime(expected, sizeof expected,
                  "Se muestra el último catálogo descargado (%d/%m/%Y %H:%M)", &local);

    try {
        // The expected message is the plain failure text, then the URL in parentheses, then a
        // newline, then the note about the kept file.
        FetchCatalogueKeepingLastGood(server.url("/missing.json"), target);
        FAIL() << "the fetch did not fail";
    } catch (const FetchError& error) {
        EXPECT_EQ(std::string(error.what()), "Respuesta inesperada del servidor: código 404 (" +
                                                 server.url("/missing.json") + ")\n" + expected);
    }
    EXPECT_EQ(test::ReadFile(target), kDocument);
}

// With no previous file there is nothing to name, so the message has no second line and no note is
// reported.
TEST_F(CatalogueFetchTest, AFailedFirstFetchLeavesNoCatalogueAndNoNote) {
    std::filesystem::remove(target);
    try {
        FetchCatalogueKeepingLastGood(server.url("/cut.json"), target);
        FAIL() << "the fetch did not fail";
    } catch (const FetchError& error) {
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(LastGoodCatalogueNote(target));
}

TEST_F(CatalogueFetchTest, AStalledTransferGivesUp) {
    // A second limit of 1 is shorter than the route's 2-second pause, so the fetch gives up.
    const std::string message = fetchError(server.url("/stall.json"), FetchLimits{30, 1});
    EXPECT_NE(message.find("No se pudo descargar el catálogo de "), std::string::npos) << message;
}

// The same bound as the signed set's files: a host that sends more is not publishing.
TEST_F(CatalogueFetchTest, ACatalogueLargerThanTheLimitIsRefusedAndTheOldOneKept) {
    // kDocument is 26 bytes, so a limit of 25 is refused and a limit of 26 succeeds: the size
    // bound includes its own value.
    const std::size_t size = std::string(kDocument).size();
    EXPECT_EQ(fetchError(server.url("/bdzal12.json"), FetchLimits{30, 60, size - 1}),
              "El archivo de " + server.url("/bdzal12.json") + " es demasiado grande");
    // The refused fetch must not touch the old file.
    EXPECT_EQ(test::ReadFile(target), "old content");
    EXPECT_EQ(fetchError(server.url("/bdzal12.json"), FetchLimits{30, 60, size}), "no error");
    EXPECT_EQ(test::ReadFile(target), kDocument);
}

TEST_F(CatalogueFetchTest, AFileThatCannotBeCreatedIsAnError) {
    // The parent folders do not exist, so creating the file fails.
    target = sandbox.path("no/such/folder/bdzal12.json");
    const std::string message = fetchError(server.url("/bdzal12.json"));
    EXPECT_NE(message.find("No se pudo crear el archivo"), std::string::npos);
#ifndef _WIN32
    // The system's reason in Spanish, not the C library's English.
    EXPECT_TRUE(message.ends_with("\": no existe (errno 2)")) << message;
#endif
}

// The same good route, served over TLS with a certificate the system does not know.
class CatalogueFetchTlsTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        server.server().Get("/bdzal12.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kDocument, "application/json");
        });
        server.start();
    }
    test::HttpServer server{test::HttpServer::Kind::Tls};
};

// Without the variable the fetch must fail. With it pointing at the server's CA file, the same URL
// succeeds. The braces end noExtra before the variable is set.
TEST_F(CatalogueFetchTlsTest, TrustsTheExtraCaAndRefusesWithoutIt) {
    const std::string target = sandbox.path("bdzal12.json");
    {
        test::ScopedEnv noExtra("QUENVO_CA_BUNDLE", std::nullopt);
        EXPECT_THROW(FetchCatalogue(server.url("/bdzal12.json"), target), FetchError);
    }
    test::ScopedEnv extra("QUENVO_CA_BUNDLE", test::HttpServer::caFile());
    FetchCatalogue(server.url("/bdzal12.json"), target);
    EXPECT_EQ(test::ReadFile(target), kDocument);
}

} // namespace
} // namespace quenvo
