// quenvo-publish end to end on the files a publisher has: a catalogue, its installers, a
// key pair it makes itself; what it signs is checked by the store's own trust check.
#include "core/catalogue/catalogue_trust.h"
#include "core/catalogue/signed_index.h"
#include "core/download/sha256_list.h"
#include "publish/publish.h"
#include "support/file_size_limit.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// Runs the publisher's command line in process against files written into a sandbox: a catalogue,
// its installers and a key pair the tests make with keygen. Each test calls publish::Run through
// run(), which captures the exit code and both output streams. The test then compares the code
// with kDone, kProblems or kUsage and searches the printed text. The check and hash tests build
// catalogue entries with app(). The keygen and sign test reads back the written index, signature,
// catalogue and sum list and passes them to CheckSignedCatalogue with the generated public key, so
// a pass means the store would accept the set.
struct Result {
    int Code = -1;
    std::string Out;
    std::string Err;
};

// Uses string streams in place of the terminal, so each test sees exactly what a subcommand
// printed to each stream.
Result run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = publish::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Builds one catalogue entry of 13 values; exe is both the installer name "e" and the last segment
// of the URL. The size goes in quoted, so a test can pass "12a"; image is spliced in raw, so "3"
// gives a number and "\"x\"" gives a string.
std::string app(const std::string& exe, const std::string& size, const std::string& image = "3") {
    return "{\"s\":\"x\",\"e\":\"" + exe + "\",\"p\":\"\",\"v\":\"1.0\",\"d\":\"\",\"z\":\"" +
           size + "\",\"u\":\"https://h.example/" + exe +
           "\",\"f1\":\"1\",\"f2\":\"\",\"f3\":\"\",\"f4\":\"\",\"f5\":\"\",\"i\":" + image + "}";
}

class PublishTest : public test::SandboxTest {
  protected:
    // The hash command writes its list beside this file as site/bdzal12.sha256, and sign reads the
    // whole site directory.
    std::string catalogue() const { return sandbox.path("site/bdzal12.json"); }
};

// Categories and applications are counted from 1: Sistema is 1, Juegos 2 and Nada 3, and Bueno is
// application 1 of Juegos. That gives 1 + 6 = 7 applications and 6 problems: five bad entries and
// one category that is not an object.
TEST_F(PublishTest, CheckReportsEveryEntryTheStoreWouldStopAtOrMisShow) {
    sandbox.write("site/bdzal12.json",
                  "{\"Sistema\":{\"Quenvo\":" + app("quenvo.exe", "10") +
                      "},\"Juegos\":{\"Bueno\":" + app("bueno.exe", "10") + ",\"Tamaño\":" +
                      app("t.exe", "12a") + ",\"Imagen\":" + app("i.exe", "10", "\"x\"") +
                      ",\"Fuera\":" + app("f.exe", "10", "99") + ",\"Corto\":{\"a\":\"1\"}" +
                      ",\"Ruta\":" + app("../r.exe", "10") + "},\"Nada\":3}");
    const Result result = run({"check", catalogue()});
    EXPECT_EQ(result.Code, publish::kProblems);
    for (const char* expected :
         {"categoría 2 \"Juegos\", aplicación 2 \"Tamaño\": el tamaño de descarga no es un entero",
          "categoría 2 \"Juegos\", aplicación 3 \"Imagen\": el índice de imagen no es un entero",
          "categoría 2 \"Juegos\", aplicación 4 \"Fuera\": el índice de imagen 99 está fuera",
          "categoría 2 \"Juegos\", aplicación 5 \"Corto\": no tiene exactamente 13 valores",
          "categoría 2 \"Juegos\", aplicación 6 \"Ruta\": el nombre del instalador",
          "categoría 3 \"Nada\": no es un objeto", "7 aplicaciones, 6 problemas"}) {
        EXPECT_NE(result.Out.find(expected), std::string::npos) << expected << "\n" << result.Out;
    }
    // A clean entry is never named in the report.
    EXPECT_EQ(result.Out.find("Bueno"), std::string::npos);

    sandbox.write("site/bdzal12.json",
                  "{\"Sistema\":{\"Quenvo\":" + app("quenvo.exe", "10") +
                      "},\"Juegos\":{\"Nulo\":" + app("n.exe", "10").replace(5, 3, "null") + "}}");
    const Result nullValue = run({"check", catalogue()});
    EXPECT_EQ(nullValue.Code, publish::kProblems);
    EXPECT_NE(nullValue.Out.find("aplicación 1 \"Nulo\": el valor 1 es null"), std::string::npos)
        << nullValue.Out;

    // A catalogue without a Sistema category still passes the check.
    sandbox.write("site/bdzal12.json", "{\"Juegos\":{\"Bueno\":" + app("bueno.exe", "10") + "}}");
    EXPECT_EQ(run({"check", catalogue()}).Code, publish::kDone);
    // Truncated JSON counts as a problem with the catalogue, not as a usage error.
    sandbox.write("site/bdzal12.json", "{\"Juegos\":");
    EXPECT_EQ(run({"check", catalogue()}).Code, publish::kProblems);
}

// The same rule as the store's: every name the store refuses, the check reports, NUL
// included (the check let it through before).
TEST_F(PublishTest, CheckReportsTheFileNamesTheStoreRefuses) {
    const std::pair<const char*, const char*> cases[] = {
        {"...exe", "\"...exe\" no es un nombre de archivo simple (su nombre antes de la extensión"},
        {"setup\\u0000.exe", "\"setup\\x00.exe\" no es un nombre de archivo simple (contiene un "
                             "carácter de control)"},
        {"setup\\u0001.exe", "\"setup\\x01.exe\""},
        {"a\\\" -qn.msi", "(contiene comillas dobles)"},
        {"setup.exe.", "(termina en punto o en espacio)"},
        {"setup.exe ", "(termina en punto o en espacio)"},
    };
    std::string apps;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // These entries follow Bueno, so case i is application i + 2.
        apps += ",\"App" + std::to_string(i) + "\":" + app(cases[i].first, "10");
    }
    sandbox.write("site/bdzal12.json",
                  "{\"Sistema\":{\"Quenvo\":" + app("quenvo.exe", "10") +
                      "},\"Juegos\":{\"Bueno\":" + app("Mi Programa 1.2.exe", "10") + apps + "}}");
    const Result result = run({"check", catalogue()});
    EXPECT_EQ(result.Code, publish::kProblems);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string place = "aplicación " + std::to_string(i + 2) + " \"App" +
                                  std::to_string(i) + "\": el nombre del instalador \"";
        const std::size_t at = result.Out.find(place);
        ASSERT_NE(at, std::string::npos) << cases[i].first << "\n" << result.Out;
        // Cuts the report down to the line of this application, so the fragment must appear in
        // that entry's own message.
        const std::string line = result.Out.substr(at, result.Out.find('\n', at) - at);
        EXPECT_NE(line.find(cases[i].second), std::string::npos) << line;
    }
    EXPECT_EQ(result.Out.find("Bueno"), std::string::npos) << result.Out;
    // Quenvo, Bueno and the six cases make 8 applications, and each case is one problem.
    EXPECT_NE(result.Out.find("8 aplicaciones, 6 problemas"), std::string::npos) << result.Out;
    // Nothing unprintable reaches the publisher's terminal.
    EXPECT_EQ(result.Out.find('\0'), std::string::npos);
    EXPECT_EQ(result.Out.find('\x01'), std::string::npos);
}

// a.exe matches its size of 5 bytes, b.exe has 3 bytes against 99, and c.exe is missing.
TEST_F(PublishTest, HashWritesTheListBesideTheCatalogueAndChecksEachSize) {
    sandbox.write("site/bdzal12.json", "{\"Juegos\":{\"A\":" + app("a.exe", "5") +
                                           ",\"B\":" + app("b.exe", "99") +
                                           ",\"C\":" + app("c.exe", "1") + "}}");
    sandbox.write("files/a.exe", "aaaaa");
    sandbox.write("files/b.exe", "bbb");
    const Result result = run({"hash", catalogue(), sandbox.path("files")});
    EXPECT_EQ(result.Code, publish::kProblems);
    EXPECT_NE(result.Out.find("aplicación 2 \"B\": \"b.exe\" mide 3 bytes y el catálogo dice 99"),
              std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("aplicación 3 \"C\": falta el instalador"), std::string::npos);
    // The list is still written when problems are found. Each file that exists gets its sum even
    // when its size is wrong; the missing one gets no line.
    const Sha256List list = Sha256List::Parse(sandbox.read("site/bdzal12.sha256"));
    EXPECT_EQ(list.Find("a.exe").Sum, Sha256Hex("aaaaa"));
    EXPECT_EQ(list.Find("b.exe").Sum, Sha256Hex("bbb"));
    EXPECT_EQ(list.Find("c.exe").Verdict, Sha256Listing::Kind::NotListed);
}

// A name that carries a line end would write a line of its own into the list: a sum for a
// file the publisher never hashed. Such a name gets no line at all.
TEST_F(PublishTest, HashWritesNoLineForANameWithAControlCharacter) {
    // 64 hex digits, two spaces and a name have the shape of a line in the sum list; the escaped
    // \n in the JSON becomes a real line end in the installer name.
    const std::string forged = std::string(64, 'f') + "  otro.exe";
    sandbox.write("site/bdzal12.json", "{\"Juegos\":{\"A\":" + app("a.exe", "5") +
                                           ",\"M\":" + app("m.exe\\n" + forged, "5") + "}}");
    sandbox.write("files/a.exe", "aaaaa");
    // The file really exists under that name, so any refusal comes from the name and not from a
    // missing file.
    sandbox.write("files/m.exe\n" + forged, "mmmmm");
    const Result result = run({"hash", catalogue(), sandbox.path("files")});
    EXPECT_EQ(result.Code, publish::kProblems);
    // The list holds a.exe's line and nothing else, neither the odd name nor the forged line.
    EXPECT_EQ(sandbox.read("site/bdzal12.sha256"), Sha256Hex("aaaaa") + "  a.exe\n");
}

TEST_F(PublishTest, KeygenAndSignMakeWhatTheStoreAccepts) {
    const std::string key = sandbox.path("keys/publisher.pem");
    const std::string pub = sandbox.path("keys/publisher.pub.pem");
    fs::create_directories(sandbox.path("keys"));
    ASSERT_EQ(run({"keygen", key, pub}).Code, publish::kDone);
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    // Checks only the permission bits: read and write for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the private key is its owner's alone";
    // Running again with both files present is refused as a usage error.
    EXPECT_EQ(run({"keygen", key, pub}).Code, publish::kUsage) << "never overwritten";

    sandbox.write("site/bdzal12.json", "{\"Juegos\":{}}");
    // A sum list is written directly, so sign does not depend on running hash first.
    sandbox.write("site/bdzal12.sha256", std::string(64, 'a') + "  a.exe\n");
    // Writes bdzal12.meta and bdzal12.meta.sig into the site directory, signed with the given
    // serial and expiry date.
    const Result signedNow = run(
        {"sign", "--key", key, "--serial", "12", "--expires", "2099-06-30", sandbox.path("site")});
    ASSERT_EQ(signedNow.Code, publish::kDone) << signedNow.Err;

    SignedCatalogueFiles files;
    files.Index = sandbox.read("site/bdzal12.meta");
    files.Signature = sandbox.read("site/bdzal12.meta.sig");
    files.Catalogue = sandbox.read("site/bdzal12.json");
    files.Sums = sandbox.read("site/bdzal12.sha256");
    const auto publicKey = formats::p256KeyFromPem(sandbox.read("keys/publisher.pub.pem"));
    ASSERT_TRUE(publicKey);
    // An expiry date means the last second of that day in UTC. The set is accepted at endOfDay - 1
    // and refused as Expired at endOfDay itself.
    const std::int64_t endOfDay = *ParseUtcInstant("2099-06-30T23:59:59Z");
    const CatalogueTrustCheck check = CheckSignedCatalogue(files, {*publicKey}, endOfDay - 1, 12);
    EXPECT_TRUE(check.accepted()) << CatalogueRefusalText(check.Refusal);
    EXPECT_EQ(check.Index->Serial, 12);
    EXPECT_EQ(check.Index->ExpiresAt, endOfDay);
    EXPECT_EQ(CheckSignedCatalogue(files, {*publicKey}, endOfDay, 12).Refusal,
              CatalogueRefusal::Expired);

    const std::string site = sandbox.path("site");
    // Each of these fails as a usage error: no --expires, a negative or non-numeric serial, a date
    // that does not exist, the public key given as --key, a missing site directory, no directory,
    // no arguments and an unknown command.
    const std::vector<std::vector<std::string>> bad = {
        {"sign", "--key", key, "--serial", "12", site},
        {"sign", "--key", key, "--serial", "-1", "--expires", "2099-06-30", site},
        {"sign", "--key", key, "--serial", "x", "--expires", "2099-06-30", site},
        {"sign", "--key", key, "--serial", "1", "--expires", "2099-02-30", site},
        {"sign", "--key", pub, "--serial", "1", "--expires", "2099-06-30", site},
        {"sign", "--key", key, "--serial", "1", "--expires", "2099-06-30", sandbox.path("none")},
        {"sign", "--key", key, "--serial", "1", "--expires", "2099-06-30"},
        {},
        {"unknown"},
    };
    for (const auto& args : bad) {
        // For the sign cases args[4] is the serial, which names the case that failed.
        EXPECT_EQ(run(args).Code, publish::kUsage) << (args.size() > 4 ? args[4] : "");
    }

    // A new set must outrank the one it replaces, or the stores keep the old one for good.
    for (const char* serial : {"12", "11"}) {
        const Result lower =
            run({"sign", "--key", key, "--serial", serial, "--expires", "2099-06-30", site});
        EXPECT_EQ(lower.Code, publish::kUsage) << serial;
        EXPECT_EQ(lower.Err, "El número de serie " + std::string(serial) +
                                 " no es mayor que el del índice actual (12)\n");
    }
    // A refused sign leaves the existing index as it was.
    EXPECT_EQ(ParseSignedIndex(sandbox.read("site/bdzal12.meta"))->Serial, 12);
    EXPECT_EQ(run({"sign", "--key", key, "--serial", "13", "--expires", "2099-06-30", site}).Code,
              publish::kDone);
    EXPECT_EQ(ParseSignedIndex(sandbox.read("site/bdzal12.meta"))->Serial, 13);
}

// Both halves of a key or neither: a private key left alone cannot be trusted by any store.
TEST_F(PublishTest, KeygenLeavesNoPrivateKeyWhenThePublicOneCannotBeWritten) {
    fs::create_directories(sandbox.path("keys"));
    const std::string key = sandbox.path("keys/publisher.pem");
    // One public path lies in a directory that does not exist, and one is an existing file, which
    // keygen does not overwrite; sandbox.write returns that file's path.
    const std::vector<std::string> unwritable = {sandbox.path("keys/none/publisher.pub.pem"),
                                                 sandbox.write("keys/taken.pub.pem", "ya está")};
    for (const std::string& pub : unwritable) {
        EXPECT_EQ(run({"keygen", key, pub}).Code, publish::kUsage) << pub;
        EXPECT_FALSE(fs::exists(key)) << pub;
    }
    // The refused run left the existing public file's contents as they were.
    EXPECT_EQ(sandbox.read("keys/taken.pub.pem"), "ya está");
    {
        // A full disk shows at the close, when the buffered key reaches it.
        const test::FileSizeLimit full(100);
        // Under the size limit the private key's write fails, and the message names the private
        // key's path.
        const Result result = run({"keygen", key, sandbox.path("keys/publisher.pub.pem")});
        EXPECT_EQ(result.Code, publish::kUsage);
        EXPECT_EQ(result.Err, "No se pudo escribir \"" + key + "\"\n");
    }
    // After the failed run, neither half of the key pair is left on disk.
    EXPECT_FALSE(fs::exists(key));
    EXPECT_FALSE(fs::exists(sandbox.path("keys/publisher.pub.pem")));
}

} // namespace
} // namespace quenvo
