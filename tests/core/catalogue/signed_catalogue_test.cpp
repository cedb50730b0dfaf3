// The signed catalogue fetched over HTTPS from the test server, with keys that openssl
// makes for the test: what is accepted is kept beside the catalogue with its serial in
// the state file; whatever is refused leaves the last verified set as it was.
#include "core/catalogue/signed_catalogue.h"
#include "core/download/sha256_list_fetch.h"
#include "core/download/uDownload.h"
#include "core/state/store_state.h"
#include "support/download_server.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/signing_key.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What the publisher puts on the web host.
struct Publication {
    std::string Catalogue = "{\"Sistema\":{},\"Juegos\":{}}";
    std::string Sums = std::string(64, 'c') + "  setup.exe\n";
    std::string Index;
    std::string Signature;
};

class SignedCatalogueTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        server.server().Get(R"(/(bdzal12\.[a-z0-9.]+))",
                            [this](const httplib::Request& request, httplib::Response& res) {
                                const std::lock_guard lock(mutex);
                                const auto found = served.find(request.matches[1].str());
                                if (found == served.end()) {
                                    res.status = 404;
                                    return;
                                }
                                res.set_content(found->second, "application/octet-stream");
                            });
        server.start();
        catalogPath = sandbox.path("program/bdzal12.json");
        fs::create_directories(sandbox.path("program"));
        statePath = sandbox.path("data/state.json");
        fs::create_directories(sandbox.path("data"));
    }

    Publication publication(const test::SigningKey& key, std::int64_t serial,
                            std::int64_t expiresAt, const std::string& version = "1") const {
        Publication p;
        p.Catalogue = "{\"Sistema\":{\"v\":\"" + version + "\"},\"Juegos\":{}}";
        SignedIndex index;
        index.Serial = serial;
        index.ExpiresAt = expiresAt;
        index.Files[kCatalogueFileName] = {static_cast<std::int64_t>(p.Catalogue.size()),
                                           Sha256Hex(p.Catalogue)};
        index.Files[kSha256ListFileName] = {static_cast<std::int64_t>(p.Sums.size()),
                                            Sha256Hex(p.Sums)};
        p.Index = SignedIndexJson(index);
        p.Signature = key.sign(p.Index);
        return p;
    }

    void serve(const Publication& p) {
        const std::lock_guard lock(mutex);
        served = {{kCatalogueFileName, p.Catalogue},
                  {kSha256ListFileName, p.Sums},
                  {kSignedIndexFileName, p.Index},
                  {kSignedIndexSignatureFileName, p.Signature}};
    }
    void unserve(const std::string& name) {
        const std::lock_guard lock(mutex);
        served.erase(name);
    }

    // The fetch's error, or "" when it was accepted.
    std::string fetch(const CatalogueKeys& keys) {
        try {
            FetchSignedCatalogue(server.url("/bdzal12.json"), catalogPath, keys, statePath);
        } catch (const FetchError& error) {
            return error.what();
        }
        return {};
    }
    std::string kept(const std::string& name) const {
        return test::ReadFile(CatalogueSiblingPath(catalogPath, name));
    }

    test::ScopedEnv ca{"QUENVO_CA_BUNDLE", test::HttpServer::caFile()};
    test::HttpServer server{test::HttpServer::Kind::Tls};
    std::mutex mutex;
    std::map<std::string, std::string> served;
    std::string catalogPath;
    std::string statePath;
    test::SigningKey current{sandbox.root() / "keys", "current"};
    test::SigningKey next{sandbox.root() / "keys", "next"};
    test::SigningKey stranger{sandbox.root() / "keys", "stranger"};
};

TEST_F(SignedCatalogueTest, AnAcceptedSetIsKeptWithItsSerialAndEitherKeyVerifies) {
    const CatalogueKeys keys = {current.publicKey(), next.publicKey()};
    const Publication first = publication(current, 4, now() + 3600, "1");
    serve(first);
    ASSERT_EQ(fetch(keys), "");
    EXPECT_EQ(kept(kCatalogueFileName), first.Catalogue);
    EXPECT_EQ(kept(kSha256ListFileName), first.Sums);
    EXPECT_EQ(kept(kSignedIndexFileName), first.Index);
    EXPECT_EQ(kept(kSignedIndexSignatureFileName), first.Signature);
    EXPECT_EQ(LoadStoreState(statePath).state.highestCatalogueSerial, 4);
    EXPECT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath).accepted());

    // The key is rotated: the next publication is signed by the second key.
    const Publication second = publication(next, 5, now() + 3600, "2");
    serve(second);
    ASSERT_EQ(fetch(keys), "");
    EXPECT_EQ(kept(kCatalogueFileName), second.Catalogue);
    EXPECT_EQ(LoadStoreState(statePath).state.highestCatalogueSerial, 5);
    // The same serial again is no replay of an older one.
    ASSERT_EQ(fetch(keys), "");
}

TEST_F(SignedCatalogueTest, EveryRefusalKeepsTheLastVerifiedSetAndSaysWhy) {
    const CatalogueKeys keys = {current.publicKey(), next.publicKey()};
    const Publication good = publication(current, 7, now() + 3600, "bueno");
    serve(good);
    ASSERT_EQ(fetch(keys), "");

    struct Case {
        const char* what;
        Publication served;
        const char* missing; // a file the host does not publish
        CatalogueRefusal refusal;
    };
    Publication tamperedCatalogue = publication(current, 8, now() + 3600, "nuevo");
    tamperedCatalogue.Catalogue[3] = 'X';
    Publication tamperedSums = publication(current, 8, now() + 3600, "nuevo");
    tamperedSums.Sums += std::string(64, 'd') + "  malware.exe\n";
    const std::vector<Case> cases = {
        {"tampered catalogue", tamperedCatalogue, nullptr, CatalogueRefusal::CatalogueDiffers},
        {"tampered list", tamperedSums, nullptr, CatalogueRefusal::SumsDiffer},
        {"missing signature", publication(current, 8, now() + 3600, "nuevo"),
         kSignedIndexSignatureFileName, CatalogueRefusal::NoSignature},
        {"missing index", publication(current, 8, now() + 3600, "nuevo"), kSignedIndexFileName,
         CatalogueRefusal::NoSignature},
        {"another key", publication(stranger, 8, now() + 3600, "nuevo"), nullptr,
         CatalogueRefusal::BadSignature},
        {"expired", publication(current, 8, now() - 1, "nuevo"), nullptr,
         CatalogueRefusal::Expired},
        {"rolled back", publication(current, 6, now() + 3600, "viejo"), nullptr,
         CatalogueRefusal::RolledBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.served);
        if (c.missing != nullptr) {
            unserve(c.missing);
        }
        const std::string error = fetch(keys);
        EXPECT_EQ(error.substr(0, error.find('\n')), CatalogueRefusalText(c.refusal));
        EXPECT_NE(error.find("Se muestra el último catálogo descargado"), std::string::npos);
        EXPECT_EQ(kept(kCatalogueFileName), good.Catalogue);
        EXPECT_EQ(kept(kSha256ListFileName), good.Sums);
        EXPECT_EQ(kept(kSignedIndexFileName), good.Index);
        EXPECT_EQ(LoadStoreState(statePath).state.highestCatalogueSerial, 7);
        EXPECT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath).accepted());
    }
}

TEST_F(SignedCatalogueTest, WithNothingVerifiedARefusalHasNoLastGoodNote) {
    serve(publication(stranger, 1, now() + 3600));
    EXPECT_EQ(fetch({current.publicKey()}), CatalogueRefusalText(CatalogueRefusal::BadSignature));
    EXPECT_FALSE(fs::exists(catalogPath));
    EXPECT_FALSE(LoadStoreState(statePath).state.highestCatalogueSerial);
}

TEST_F(SignedCatalogueTest, TheKeptSetIsCheckedAgainAtEachLoad) {
    const CatalogueKeys keys = {current.publicKey()};
    serve(publication(current, 3, now() + 3600));
    ASSERT_EQ(fetch(keys), "");
    ASSERT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath).accepted());

    // Changed beside the program after it was accepted.
    const std::string original = kept(kCatalogueFileName);
    {
        std::ofstream out(catalogPath, std::ios::binary | std::ios::trunc);
        out << original << ' ';
    }
    EXPECT_EQ(CheckKeptCatalogue(catalogPath, keys, statePath).Refusal,
              CatalogueRefusal::CatalogueDiffers);
    {
        std::ofstream out(catalogPath, std::ios::binary | std::ios::trunc);
        out << original;
    }
    // A later run accepted a higher serial: this set is now a replay.
    StoreState state = LoadStoreState(statePath).state;
    state.highestCatalogueSerial = 9;
    ASSERT_TRUE(SaveStoreState(statePath, state));
    EXPECT_EQ(CheckKeptCatalogue(catalogPath, keys, statePath).Refusal,
              CatalogueRefusal::RolledBack);
    EXPECT_FALSE(KeptCatalogueRefusalText(CatalogueRefusal::RolledBack).empty());
    // Nothing kept: nothing signed.
    EXPECT_EQ(CheckKeptCatalogue(sandbox.path("elsewhere/bdzal12.json"), keys, statePath).Refusal,
              CatalogueRefusal::NoSignature);
}

// The signed list is mandatory: a download it does not name ends in an error and its file
// is gone; one it names with the right sum completes.
TEST_F(SignedCatalogueTest, ADownloadTheSignedListDoesNotNameIsRefused) {
    test::DownloadServer files(test::HttpServer::Kind::Tls);
    const std::string body = test::DownloadServer::Body(3000);
    files.setFile("listed.exe", body);
    files.setFile("unlisted.exe", body);
    const Sha256List list = Sha256List::Parse(Sha256Hex(body) + "  listed.exe\n");

    struct Case {
        const char* name;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"listed.exe", ""},
        {"unlisted.exe", TDownload::kNotInSignedListError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex m;
        std::condition_variable ended;
        bool terminated = false;
        bool completed = false;
        std::string error;
        auto* worker = new TDownload();
        worker->Sha256Sums = Sha256ListFetch::Verified(list);
        worker->OnDownloadError = [&](TDownload&, const std::string& message) {
            const std::lock_guard lock(m);
            error = message;
        };
        worker->OnDownloadCompleted = [&](TDownload&) {
            const std::lock_guard lock(m);
            completed = true;
        };
        worker->OnTerminate = [&](TDownload&) {
            const std::lock_guard lock(m);
            terminated = true;
            ended.notify_all();
        };
        const std::string target = sandbox.path(c.name);
        worker->Download(files.url(std::string("/file/") + c.name), target);
        std::unique_lock lock(m);
        ASSERT_TRUE(ended.wait_for(lock, 20s, [&] { return terminated; }));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(completed, c.error.empty());
        EXPECT_EQ(fs::exists(target), c.error.empty());
    }
}

} // namespace
} // namespace quenvo
