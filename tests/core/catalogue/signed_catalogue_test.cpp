// The signed catalogue fetched over HTTPS from the test server, with keys that openssl
// makes for the test: what is accepted is kept beside the catalogue with its serial in
// the state file; whatever is refused leaves the last verified set as it was.
#include "core/catalogue/kept_set.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/store_trust.h"
#include "core/download/sha256_list_fetch.h"
#include "core/download/uDownload.h"
#include "core/log/run_log.h"
#include "core/state/store_state.h"
#include "support/download_server.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/signing_key.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
            FetchSignedCatalogue(server.url("/bdzal12.json"), catalogPath, keys, statePath,
                                 [this](const std::string& message) { told.push_back(message); });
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
    // What the fetch told the user about the state file.
    std::vector<std::string> told;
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
    EXPECT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath, {}).accepted());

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
        EXPECT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath, {}).accepted());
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
    ASSERT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath, {}).accepted());

    // Changed beside the program after it was accepted.
    const std::string original = kept(kCatalogueFileName);
    {
        std::ofstream out(catalogPath, std::ios::binary | std::ios::trunc);
        out << original << ' ';
    }
    EXPECT_EQ(CheckKeptCatalogue(catalogPath, keys, statePath, {}).Refusal,
              CatalogueRefusal::CatalogueDiffers);
    {
        std::ofstream out(catalogPath, std::ios::binary | std::ios::trunc);
        out << original;
    }
    // A later run accepted a higher serial: this set is now a replay.
    StoreState state = LoadStoreState(statePath).state;
    state.highestCatalogueSerial = 9;
    ASSERT_TRUE(SaveStoreState(statePath, state));
    EXPECT_EQ(CheckKeptCatalogue(catalogPath, keys, statePath, {}).Refusal,
              CatalogueRefusal::RolledBack);
    EXPECT_FALSE(KeptCatalogueRefusalText(CatalogueRefusal::RolledBack).empty());
    // Nothing kept: nothing signed.
    EXPECT_EQ(
        CheckKeptCatalogue(sandbox.path("elsewhere/bdzal12.json"), keys, statePath, {}).Refusal,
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

// The run's log for the time it lives, read back whole.
class SignedFetchRunLog {
  public:
    SignedFetchRunLog() {
        SetCurrentRunLog(std::make_shared<RunLog>(folder_.path()));
        path_ = CurrentRunLog()->path();
    }
    ~SignedFetchRunLog() { SetCurrentRunLog(nullptr); }
    SignedFetchRunLog(const SignedFetchRunLog&) = delete;
    SignedFetchRunLog& operator=(const SignedFetchRunLog&) = delete;
    std::string text() const { return test::ReadFile(path_); }

  private:
    test::Sandbox folder_;
    std::string path_;
};

bool anyToldStartsWith(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines) {
        if (line.starts_with(start)) {
            return true;
        }
    }
    return false;
}

// The kept set lies beside the program, where only administrators write: whatever became of
// the state file, an older signed set than the kept one is a replay and is refused.
TEST_F(SignedCatalogueTest, AnOlderSetIsRefusedWhateverBecameOfTheStateFile) {
    const CatalogueKeys keys = {current.publicKey()};
    const Publication kept7 = publication(current, 7, now() + 3600, "siete");
    serve(kept7);
    ASSERT_EQ(fetch(keys), "");
    const std::string damagedWarning = "El archivo de estado de Quenvo estaba dañado";

    struct Case {
        const char* what;
        // What the state file is when the older set is served; nothing: no file.
        std::optional<std::string> state;
        bool damaged;
    };
    StoreState lower;
    lower.highestCatalogueSerial = 3;
    const std::vector<Case> cases = {
        {"state file missing", std::nullopt, false},
        {"state file damaged", std::string("{\"format\": \"quenvo-state\", \"applica"), true},
        {"state file not JSON at all", std::string("\x01\x02 basura"), true},
        {"state file with a lower serial", StoreStateJson(lower), false},
        {"state file without a serial", StoreStateJson(StoreState{}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(sandbox.path("data"))) {
            fs::remove(entry.path());
        }
        if (c.state) {
            sandbox.write("data/state.json", *c.state);
        }
        told.clear();
        const SignedFetchRunLog log;
        serve(publication(current, 5, now() + 3600, "cinco"));
        const std::string error = fetch(keys);
        EXPECT_EQ(error.substr(0, error.find('\n')),
                  CatalogueRefusalText(CatalogueRefusal::RolledBack));
        EXPECT_EQ(kept(kCatalogueFileName), kept7.Catalogue);
        EXPECT_EQ(kept(kSignedIndexFileName), kept7.Index);
        EXPECT_EQ(KeptIndexSerial(catalogPath, keys), 7);
        // The damage is told to the user and written to the run's log, once.
        EXPECT_EQ(anyToldStartsWith(told, damagedWarning), c.damaged);
        EXPECT_EQ(told.size(), c.damaged ? 1u : 0u);
        EXPECT_EQ(log.text().find("Estado: " + damagedWarning) != std::string::npos, c.damaged)
            << log.text();
        // The kept set still loads, and the same serial is no replay.
        EXPECT_TRUE(CheckKeptCatalogue(catalogPath, keys, statePath, {}).accepted());
        serve(kept7);
        EXPECT_EQ(fetch(keys), "");
        // Accepting it again writes its serial back into the state file.
        EXPECT_EQ(LoadStoreState(statePath).state.highestCatalogueSerial, 7);
    }

    // A kept index that no trusted key signed sets no floor.
    sandbox.write("program/bdzal12.meta.sig", stranger.sign(kept7.Index));
    fs::remove(statePath);
    EXPECT_FALSE(KeptIndexSerial(catalogPath, keys));
    serve(publication(current, 5, now() + 3600, "cinco"));
    EXPECT_EQ(fetch(keys), "");
    EXPECT_EQ(KeptIndexSerial(catalogPath, keys), 5);
}

// The window and the console program reach the kept set through the store's trust: a damaged
// state file met while the kept set is checked again is told and logged, and the kept set
// still loads.
TEST_F(SignedCatalogueTest, TheTrustTellsOfADamagedStateFileAtTheLoad) {
    const CatalogueKeys keys = {current.publicKey()};
    serve(publication(current, 2, now() + 3600));
    ASSERT_EQ(fetch(keys), "");
    sandbox.write("data/state.json", "[1, 2");
    std::vector<std::string> heard;
    const StoreTrust trust(keys, statePath,
                           [&heard](const std::string& message) { heard.push_back(message); });
    const SignedFetchRunLog log;
    EXPECT_EQ(trust.catalogueToLoad(catalogPath), catalogPath);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].starts_with("El archivo de estado de Quenvo estaba dañado")) << heard[0];
    EXPECT_NE(log.text().find("Estado: " + heard[0]), std::string::npos) << log.text();
}

// A serial that cannot be kept in the state file is an error for the user and the log; the
// set is accepted all the same, and the kept index still refuses an older one.
TEST_F(SignedCatalogueTest, ASerialThatCannotBeSavedIsAnError) {
    const CatalogueKeys keys = {current.publicKey()};
    // The state file's folder is a regular file: nothing can be written there, not even by
    // an administrator.
    sandbox.write("data/blocked", "no es una carpeta");
    statePath = sandbox.path("data/blocked/state.json");
    const SignedFetchRunLog log;
    serve(publication(current, 4, now() + 3600));
    EXPECT_EQ(fetch(keys), "");
    const std::string error = SerialNotSavedText(statePath, 4);
    EXPECT_NE(error.find(statePath), std::string::npos);
    EXPECT_EQ(told, std::vector<std::string>{error});
    EXPECT_NE(log.text().find("Estado: " + error), std::string::npos) << log.text();

    serve(publication(current, 3, now() + 3600));
    const std::string refused = fetch(keys);
    EXPECT_EQ(refused.substr(0, refused.find('\n')),
              CatalogueRefusalText(CatalogueRefusal::RolledBack));
}

// A replacement of the kept set cut short at any step, as a crash or a power cut would cut
// it, leaves a set that the next reader finds whole: the old one until the switch was
// marked, the new one from then on; and nothing of the replacement is left behind.
TEST_F(SignedCatalogueTest, AReplacementCutShortLeavesTheOldSetOrTheNewOneWhole) {
    const CatalogueKeys keys = {current.publicKey()};
    const Publication old = publication(current, 4, now() + 3600, "viejo");
    const Publication fresh = publication(current, 5, now() + 3600, "nuevo");
    const std::vector<std::string> paths = KeptSetPaths(catalogPath);
    const std::vector<KeptFileContent> replacement = {{paths[0], fresh.Catalogue},
                                                      {paths[1], fresh.Sums},
                                                      {paths[2], fresh.Signature},
                                                      {paths[3], fresh.Index}};
    // Four new files written, the switch marked, four renames.
    constexpr std::size_t kSteps = 9;
    for (std::size_t cut = 1; cut <= kSteps; ++cut) {
        SCOPED_TRACE("cut after step " + std::to_string(cut));
        serve(old);
        fs::remove_all(sandbox.path("program"));
        fs::create_directories(sandbox.path("program"));
        fs::remove(statePath);
        ASSERT_EQ(fetch(keys), "");
        bool reached = false;
        try {
            ReplaceKeptSet(catalogPath, replacement, [&](std::size_t done) {
                if (done == cut) {
                    reached = true;
                    throw std::runtime_error("corte");
                }
            });
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(reached);

        SignedCatalogueFiles read;
        const CatalogueTrustCheck check =
            CheckKeptCatalogue(catalogPath, keys, statePath, {}, &read);
        EXPECT_TRUE(check.accepted()) << static_cast<int>(check.Refusal);
        const Publication& expected = cut < 5 ? old : fresh;
        EXPECT_EQ(read.Catalogue, expected.Catalogue);
        EXPECT_EQ(read.Index, expected.Index);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(sandbox.path("program"))) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left,
                  (std::vector<std::string>{"bdzal12.json", "bdzal12.meta", "bdzal12.meta.sig",
                                            "bdzal12.sha256", "catalogue.lock"}));
    }
}

// A reader never meets a set that another fetch is replacing: it waits for the whole one.
TEST_F(SignedCatalogueTest, AReaderNeverFindsAHalfReplacedSet) {
    const CatalogueKeys keys = {current.publicKey()};
    const Publication first = publication(current, 6, now() + 3600, "uno");
    const Publication second = publication(current, 6, now() + 3600, "dos");
    serve(first);
    ASSERT_EQ(fetch(keys), "");
    const std::vector<std::string> paths = KeptSetPaths(catalogPath);
    std::atomic<bool> done = false;
    std::atomic<int> refused = 0;
    std::thread reader([&] {
        while (!done) {
            if (!CheckKeptCatalogue(catalogPath, keys, statePath, {}).accepted()) {
                ++refused;
            }
        }
    });
    for (int round = 0; round < 40; ++round) {
        const Publication& next = round % 2 == 0 ? second : first;
        bool busy = false;
        const auto lock = LockKeptSet(catalogPath, busy);
        ASSERT_TRUE(lock);
        ASSERT_TRUE(ReplaceKeptSet(catalogPath, {{paths[0], next.Catalogue},
                                                 {paths[1], next.Sums},
                                                 {paths[2], next.Signature},
                                                 {paths[3], next.Index}}));
    }
    done = true;
    reader.join();
    EXPECT_EQ(refused, 0);
}

} // namespace
} // namespace quenvo
