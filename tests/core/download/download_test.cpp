#include "core/download/sha256_list.h"
#include "core/download/uDownload.h"
#include "core/jobs/install_job.h"
#include "core/log/run_log.h"
#include "core/net/redirect_policy.h"
#include "platform/sha256.h"
#include "support/download_server.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "support/sandbox.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    std::vector<std::int32_t> Totals;
    // The status that each report would show, from the worker's own 64-bit sizes.
    std::vector<std::int64_t> Percentages;
    std::string Error;
    std::string CheckNote;
    std::int64_t TotalSize = -1;
    bool Completed = false;
    bool Terminated = false;
    // Every retry event in order: a note when a wait begins, "" when it ends.
    std::vector<std::string> RetryEvents;
    // The worker's count when it completed or failed.
    std::size_t Retries = 0;
    bool FromMirror = false;
    std::string MirrorNote;
};

// One worker whose events run on its own thread and are recorded here. Its retries come
// without waits unless a test sets them.
class Watched {
  public:
    explicit Watched(long stallSeconds = 60, std::shared_ptr<Sha256ListFetch> sums = nullptr)
        : worker_(new TDownload()) {
        worker_->StallSeconds = stallSeconds;
        worker_->Sha256Sums = std::move(sums);
        worker_->Retry.Waits.assign(3, 0ms);
        worker_->OnDownloadProgress = [this](TDownload& sender, const std::string&,
                                             const std::string&, std::int32_t, std::int32_t total,
                                             std::int32_t, std::int32_t, std::int32_t) {
            const std::lock_guard lock(mutex_);
            outcome_.Totals.push_back(total);
            if (sender.TotalSize() > 0) {
                outcome_.Percentages.push_back(
                    DownloadPercentage(sender.CurrentSize(), sender.TotalSize()));
            }
        };
        worker_->OnDownloadError = [this](TDownload& sender, const std::string& message) {
            const std::lock_guard lock(mutex_);
            outcome_.Error = message;
            outcome_.TotalSize = sender.TotalSize();
            outcome_.Retries = sender.Retries();
        };
        worker_->OnDownloadCompleted = [this](TDownload& sender) {
            const std::lock_guard lock(mutex_);
            outcome_.Completed = true;
            outcome_.TotalSize = sender.TotalSize();
            outcome_.CheckNote = sender.CheckNote();
            outcome_.Retries = sender.Retries();
            outcome_.FromMirror = sender.FromMirror();
            outcome_.MirrorNote = sender.MirrorNote();
        };
        worker_->OnDownloadRetry = [this](TDownload&, const std::string& note) {
            const std::lock_guard lock(mutex_);
            outcome_.RetryEvents.push_back(note);
            ended_.notify_all();
        };
        worker_->OnTerminate = [this](TDownload&) {
            const std::lock_guard lock(mutex_);
            outcome_.Terminated = true;
            ended_.notify_all();
        };
    }
    // Before `start` only.
    RetryPolicy& retry() { return worker_->Retry; }
    void mirror(const std::string& source) { worker_->Mirror = source; }
    void start(const std::string& url, const std::string& path) { worker_->Download(url, path); }
    void cancel() { TDownload::CancelIfLive(worker_); }
    // Waits for the first retry note; false when none came.
    bool waitForRetryNote() {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, 20s, [this] {
            return !outcome_.RetryEvents.empty() || outcome_.Terminated;
        }) && !outcome_.RetryEvents.empty();
    }
    Outcome wait() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(ended_.wait_for(lock, 20s, [this] { return outcome_.Terminated; }));
        return outcome_;
    }

  private:
    TDownload* worker_;
    std::mutex mutex_;
    std::condition_variable ended_;
    Outcome outcome_;
};

Outcome Download(const std::string& url, const std::string& path) {
    Watched watched;
    watched.start(url, path);
    return watched.wait();
}

class DownloadTest : public test::SandboxTest {
  protected:
    void SetUp() override { server.setFile("app.exe", body); }
    std::string target() const { return sandbox.path("app.exe"); }
    // The Range of the last request for the download itself; the hash list is fetched
    // beside it and may be asked for later.
    std::string mainRange() const {
        const auto seen = server.requests();
        for (auto request = seen.rbegin(); request != seen.rend(); ++request) {
            if (!request->Path.ends_with(".sha256")) {
                return request->Range;
            }
        }
        return {};
    }

    std::string body = test::DownloadServer::Body(5000);
    test::DownloadServer server;
};

// Only the start of the text names its scheme, in any letter case; a scheme further on does
// not count.
TEST(NormalizeUrlTest, TheStartAloneDecidesWhetherHttpsIsAdded) {
    const std::pair<const char*, const char*> cases[] = {
        {"host.example/setup.exe", "https://host.example/setup.exe"},
        {"http://host.example/a", "http://host.example/a"},
        {"https://host.example/a", "https://host.example/a"},
        {"http://h", "http://h"},
        {"HTTPS://h/x", "HTTPS://h/x"},
        {"HTTP://host.example/a", "HTTP://host.example/a"},
        {"hTtPs://h/x", "hTtPs://h/x"},
        // A scheme inside the text (a query, a path) is not the address's own.
        {"host/x?u=https://y", "https://host/x?u=https://y"},
        {"host/x?u=http://y", "https://host/x?u=http://y"},
        {"ftp://mirror/http://host/a", "https://ftp://mirror/http://host/a"},
        // Text before the scheme is not trimmed: the address does not begin with one, so
        // "https://" goes in front and the request fails as a malformed address, rather than
        // the store guessing which address was meant.
        {" https://h", "https:// https://h"},
        {" http://h", "https:// http://h"},
        {"http:/h", "https://http:/h"},
        {"", "https://"},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(TDownload::NormalizeUrl(url), expected) << url;
    }
}

TEST_F(DownloadTest, AFreshDownloadSendsTheUserAgentAndNoRange) {
    const Outcome outcome = Download(server.url("/file/app.exe"), target());
    EXPECT_TRUE(outcome.Completed) << outcome.Error;
    EXPECT_EQ(outcome.TotalSize, 5000);
    ASSERT_FALSE(outcome.Totals.empty());
    EXPECT_EQ(outcome.Totals.back(), 5000);
    EXPECT_EQ(sandbox.read("app.exe"), body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The probe sends neither header.
    EXPECT_EQ(requests[0].UserAgent, "");
    EXPECT_EQ(requests[0].Range, "");
    EXPECT_EQ(requests[1].UserAgent, "Mozilla/5.0 (compatible; fpweb)");
    EXPECT_EQ(requests[1].Range, "");
}

// Whatever the partial file and the answer, the download ends equal to the remote file.
TEST_F(DownloadTest, PartialFilesEndEqualToTheRemoteFile) {
    struct Case {
        const char* Path;
        std::string Existing;
        const char* Range;
    };
    const Case cases[] = {
        {"/file/app.exe", body.substr(0, 1000), "bytes=1000-5000"},
        {"/redirect/app.exe", body.substr(0, 1000), "bytes=1000-5000"},
        // A range answered with the whole body is written from byte 0.
        {"/whole/app.exe", body.substr(0, 1000), "bytes=1000-5000"},
        {"/file/app.exe", body, ""},
        {"/file/app.exe", std::string(7000, 'x'), ""},
        {"/nolength/app.exe", std::string(1000, 'x'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " over " + std::to_string(c.Existing.size()));
        // The previous worker reports before it lets its file go; on Windows an open file
        // cannot be replaced.
        while (TDownload::LiveCount() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sandbox.write("app.exe", c.Existing);
        const Outcome outcome = Download(server.url(c.Path), target());
        EXPECT_TRUE(outcome.Completed) << outcome.Error;
        EXPECT_EQ(mainRange(), c.Range);
        EXPECT_TRUE(sandbox.read("app.exe") == body);
    }
}

TEST_F(DownloadTest, NoUsableLengthMeansTotalZero) {
    const Outcome outcome = Download(server.url("/nolength/app.exe"), target());
    EXPECT_TRUE(outcome.Completed);
    EXPECT_EQ(outcome.TotalSize, 0);
    EXPECT_EQ(outcome.Totals.back(), 0);
}

// Lengths past 2 GiB are read whole: a partial file resumes with the right range and the
// percentage comes out of the 64-bit sizes. The partial files are sparse, so nothing
// near their size is written.
TEST_F(DownloadTest, SizesPast2GiBResumeAndShowTheirPercentage) {
    for (const std::int64_t total : {std::int64_t{3000000000}, std::int64_t{5000000000}}) {
        SCOPED_TRACE(total);
        const std::int64_t kept = total / 5 * 4;
        const std::string path = sandbox.path("huge.bin");
        { std::ofstream create(path); }
        fs::resize_file(path, static_cast<std::uintmax_t>(kept));
        // One attempt: its cut-off shows the sizes; retries would only move the range on.
        Watched watched;
        watched.retry().Waits.clear();
        watched.start(server.url("/announce/" + std::to_string(total)), path);
        const Outcome outcome = watched.wait();
        EXPECT_FALSE(outcome.Completed);
        EXPECT_FALSE(outcome.Error.empty());
        EXPECT_EQ(outcome.TotalSize, total);
        EXPECT_EQ(mainRange(), "bytes=" + std::to_string(kept) + "-" + std::to_string(total));
        ASSERT_FALSE(outcome.Percentages.empty());
        EXPECT_EQ(outcome.Percentages.back(), 80);
        EXPECT_GT(fs::file_size(path), static_cast<std::uintmax_t>(kept));
        fs::remove(path);
    }
}

TEST_F(DownloadTest, FailuresRaiseAnErrorAndKeepThePartialFile) {
    sandbox.write("app.exe", "partial");
    const Outcome missing = Download(server.url("/missing"), target());
    EXPECT_FALSE(missing.Completed);
    EXPECT_EQ(missing.Error, "Respuesta inesperada del servidor: código 404");
    EXPECT_EQ(missing.Retries, 0u);
    EXPECT_EQ(sandbox.read("app.exe"), "partial");

    const Outcome refused =
        Download("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/a", target());
    EXPECT_FALSE(refused.Completed);
    // The reason follows the store's words.
    EXPECT_TRUE(refused.Error.starts_with("No se pudo descargar el archivo: ")) << refused.Error;
    EXPECT_GT(refused.Error.size(), std::string("No se pudo descargar el archivo: ").size());
    // In Spanish: libcurl's own words are English.
    EXPECT_EQ(refused.Error, "No se pudo descargar el archivo: no se pudo conectar con el "
                             "servidor (código 7 de libcurl)");
    // A refused connection may pass: the error comes after the last retry.
    EXPECT_EQ(refused.Retries, 3u);
    ASSERT_FALSE(refused.RetryEvents.empty());
    EXPECT_EQ(refused.RetryEvents.front(),
              "Error de red (conexión rechazada); reintento en 0 s, quedan 3 intentos");
    EXPECT_EQ(sandbox.read("app.exe"), "partial");

    const Outcome unwritable = Download(server.url("/file/app.exe"), sandbox.path("no/such/file"));
    EXPECT_FALSE(unwritable.Completed);
    EXPECT_NE(unwritable.Error.find("No se pudo crear el archivo"), std::string::npos);
    // The system's reason in Spanish, not the C library's English.
    EXPECT_TRUE(unwritable.Error.ends_with("\": no existe (errno 2)")) << unwritable.Error;
}

// A file-size limit stands for the full disk; Windows has none to set.
#ifndef _WIN32
TEST_F(DownloadTest, AFullDiskFailsThatDownloadAndTheOthersGoOn) {
    const std::string big = test::DownloadServer::Body(300 * 1024);
    server.setFile("big.exe", big);
    Watched filling;
    Watched small;
    Outcome filled;
    Outcome finished;
    {
        const test::FileSizeLimit disk(64 * 1024);
        filling.start(server.url("/file/big.exe"), sandbox.path("big.exe"));
        small.start(server.url("/file/app.exe"), target());
        filled = filling.wait();
        finished = small.wait();
    }
    EXPECT_FALSE(filled.Completed);
    EXPECT_EQ(filled.Error, "No se pudo escribir el archivo descargado");
    EXPECT_TRUE(finished.Completed) << finished.Error;
    EXPECT_EQ(sandbox.read("app.exe"), body);
}
#endif

TEST_F(DownloadTest, ADroppedTransferResumesToAnIdenticalFile) {
    const Outcome dropped = Download(server.url("/drop/app.exe"), target());
    EXPECT_FALSE(dropped.Completed);
    EXPECT_FALSE(dropped.Error.empty());
    EXPECT_EQ(sandbox.read("app.exe"), body.substr(0, 2500));

    const Outcome resumed = Download(server.url("/file/app.exe"), target());
    EXPECT_TRUE(resumed.Completed) << resumed.Error;
    EXPECT_EQ(mainRange(), "bytes=2500-5000");
    EXPECT_TRUE(sandbox.read("app.exe") == body);
}

TEST_F(DownloadTest, CancelStopsAtOnceWithoutAnError) {
    server.setFile("big.exe", test::DownloadServer::Body(1 << 20));
    Watched watched;
    const std::string path = sandbox.path("big.exe");
    watched.start(server.url("/slow/big.exe"), path);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((!fs::exists(path) || fs::file_size(path) < 4096) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    const auto cancelled = std::chrono::steady_clock::now();
    watched.cancel();
    const Outcome outcome = watched.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms);
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_GE(fs::file_size(path), 4096u);
    EXPECT_LT(fs::file_size(path), 1u << 20);
}

TEST_F(DownloadTest, AStalledTransferFailsLikeANetworkError) {
    Watched watched(1);
    watched.start(server.url("/stall/app.exe"), target());
    const Outcome outcome = watched.wait();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_FALSE(outcome.Error.empty());
    EXPECT_EQ(sandbox.read("app.exe"), body.substr(0, 1));
}

TEST_F(DownloadTest, TlsIsCheckedAgainstTheTrustedCas) {
    test::DownloadServer tls(test::HttpServer::Kind::Tls);
    tls.setFile("app.exe", body);
    {
        const Outcome untrusted = Download(tls.url("/file/app.exe"), target());
        EXPECT_FALSE(untrusted.Completed);
        EXPECT_FALSE(untrusted.Error.empty());
        // A TLS failure is final.
        EXPECT_EQ(untrusted.Retries, 0u);
        EXPECT_TRUE(untrusted.RetryEvents.empty());
    }
    test::ScopedEnv ca("QUENVO_CA_BUNDLE", test::HttpServer::caFile());
    const Outcome trusted = Download(tls.url("/file/app.exe"), target());
    EXPECT_TRUE(trusted.Completed) << trusted.Error;
    EXPECT_TRUE(sandbox.read("app.exe") == body);
}

// A transfer that reached an https address never goes on to plain http, however many hops
// later; one that starts at http may go up to https. The refused hop is stopped before its
// request reaches the http server, and the failure is final.
TEST_F(DownloadTest, ARedirectFromHttpsToHttpIsRefusedBeforeTheHttpServerIsAsked) {
    if (!test::HttpServer::canServeTls()) {
        GTEST_SKIP() << "this build's test server has no TLS";
    }
    test::ScopedEnv ca("QUENVO_CA_BUNDLE", test::HttpServer::caFile());
    const auto redirectTo = [](std::function<std::string()> where) {
        return [where](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(where(), 302);
        };
    };
    test::HttpServer tls(test::HttpServer::Kind::Tls);
    test::HttpServer plain;
    // `server` is the plain http server that holds the file.
    tls.server().Get("/down/app.exe", redirectTo([this] { return server.url("/file/app.exe"); }));
    tls.server().Get("/shouting/app.exe", redirectTo([this] {
                         return "HTTP://" + server.url("/file/app.exe").substr(7);
                     }));
    tls.server().Get("/hop/app.exe", redirectTo([&tls] { return tls.url("/down/app.exe"); }));
    tls.server().Get("/file/app.exe", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    plain.server().Get("/up/app.exe", redirectTo([&tls] { return tls.url("/down/app.exe"); }));
    plain.server().Get("/secure/app.exe", redirectTo([&tls] { return tls.url("/file/app.exe"); }));
    tls.start();
    plain.start();

    struct Case {
        const char* What;
        std::string Url;
        bool Refused;
    };
    const Case cases[] = {
        {"https to http", tls.url("/down/app.exe"), true},
        {"https to HTTP in capitals", tls.url("/shouting/app.exe"), true},
        {"https to https to http", tls.url("/hop/app.exe"), true},
        {"http to https to http", plain.url("/up/app.exe"), true},
        {"http to https", plain.url("/secure/app.exe"), false},
        {"http to http", server.url("/redirect/app.exe"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(target());
        const auto asked = [this] {
            std::size_t count = 0;
            for (const test::SeenRequest& request : server.requests()) {
                count += request.Path == "/file/app.exe" ? 1 : 0;
            }
            return count;
        };
        const std::size_t before = asked();
        const Outcome outcome = Download(c.Url, target());
        if (c.Refused) {
            EXPECT_FALSE(outcome.Completed);
            EXPECT_EQ(outcome.Error, net::kRedirectToHttpRefused);
            EXPECT_EQ(outcome.Retries, 0u);
            EXPECT_EQ(asked(), before);
            EXPECT_FALSE(fs::exists(target()) && fs::file_size(target()) > 0);
        } else {
            EXPECT_TRUE(outcome.Completed) << outcome.Error;
            EXPECT_TRUE(sandbox.read("app.exe") == body);
        }
    }
}

TEST(RedirectPolicyTest, HttpsGoesOnlyToHttpsAndHttpToEither) {
    struct Case {
        const char* From;
        const char* To;
        bool Allowed;
    };
    const Case cases[] = {
        {"https://a/x", "https://b/y", true}, {"https://a/x", "http://b/y", false},
        {"HTTPS://a/x", "HTTP://b/y", false}, {"https://a/x", "Http://b/y", false},
        {"http://a/x", "http://b/y", true},   {"http://a/x", "https://b/y", true},
        {"http://a/x", "HTTPS://b/y", true},  {"https://a/x", "ftp://b/y", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::RedirectAllowed(c.From, c.To), c.Allowed) << c.From << " -> " << c.To;
    }
}

std::string sumOf(std::string_view bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Downloads with the hash list that the test server holds beside a catalogue.
class HashCheckTest : public DownloadTest {
  protected:
    Outcome checkedDownload(const std::string& path, const std::string& catalogue = "") {
        const std::string url = catalogue.empty() ? server.url("/file/bdzal12.json") : catalogue;
        Watched watched(60, Sha256ListFetch::Start(Sha256ListUrl(url)));
        watched.start(server.url(path), target());
        return watched.wait();
    }
    std::string mismatch(const std::string& expected, const std::string& got) const {
        return "El archivo descargado no coincide con la suma SHA-256 del catálogo (esperada " +
               expected.substr(0, 12) + "…, obtenida " + got.substr(0, 12) + "…)";
    }
    const std::string right = sumOf(body);
    const std::string wrong = sumOf("otra cosa");
};

TEST_F(HashCheckTest, TheListDecidesWhetherTheDownloadIsKept) {
    const std::string contradiction =
        "La lista de sumas SHA-256 del catálogo se contradice para este archivo";
    const std::string beside = server.url("/file/bdzal12.json");
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/bdzal12.json";
    struct Case {
        const char* What;
        std::string List;
        std::string Catalogue;
        std::string Error; // empty: the download completes
        const char* Note;
    };
    const Case cases[] = {
        {"right sum", right + "  app.exe\n", beside, "", "Suma SHA-256 verificada"},
        {"junk lines and upper-case hex",
         "# sums\n\nnot a sum line\n" + upper(right) + " *app.exe\r\n" + wrong + " app.exe\n" +
             right.substr(1) + "  app.exe\n",
         beside, "", "Suma SHA-256 verificada"},
        {"the same sum twice", right + "  app.exe\n" + right + " *app.exe\n", beside, "",
         "Suma SHA-256 verificada"},
        {"not named", wrong + "  other.exe\n" + wrong + "  APP.EXE\n", beside, "", ""},
        {"empty list", "", beside, "", ""},
        {"no list at all (404)", "", server.url("/nolist/bdzal12.json"), "", ""},
        {"unreachable list", "", unreachable, "", ""},
        {"wrong sum", wrong + "  app.exe\n", beside, mismatch(wrong, right), ""},
        {"two sums for one name", right + "  app.exe\n" + wrong + "  app.exe\n", beside,
         contradiction, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        server.setFile("bdzal12.sha256", c.List);
        fs::remove(target());
        const std::size_t before = server.transfers("/file/app.exe").size();
        const Outcome outcome = checkedDownload("/file/app.exe", c.Catalogue);
        // A refused sum is final: one transfer, whatever the verdict.
        EXPECT_EQ(server.transfers("/file/app.exe").size() - before, 1u);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Completed, c.Error.empty());
        EXPECT_EQ(outcome.CheckNote, c.Note);
        // A refused file is deleted, so that no later run resumes on its bytes.
        EXPECT_EQ(fs::exists(target()), c.Error.empty());
    }
}

TEST_F(HashCheckTest, AResumedDownloadHashesTheBytesAlreadyOnDisk) {
    server.setFile("bdzal12.sha256", right + "  app.exe\n");
    struct Case {
        const char* Path;
        std::string Existing;
        std::vector<std::string> Ranges;
    };
    const Case cases[] = {
        {"/file/app.exe", body.substr(0, 1000), {"bytes=1000-5000"}},
        // Wrong bytes kept from before end in a file that fails its sum: the file is then
        // fetched once more, whole.
        {"/file/app.exe", std::string(1000, 'x'), {"bytes=1000-5000", ""}},
        // A range answered with the whole body replaces them.
        {"/whole/app.exe", std::string(1000, 'x'), {"bytes=1000-5000"}},
        {"/file/app.exe", std::string(7000, 'x'), {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " over " + std::to_string(c.Existing.size()));
        // The previous worker reports before it lets its file go; on Windows an open file
        // cannot be replaced.
        while (TDownload::LiveCount() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sandbox.write("app.exe", c.Existing);
        const std::size_t before = server.transfers(c.Path).size();
        const Outcome outcome = checkedDownload(c.Path);
        std::vector<std::string> ranges;
        const auto transfers = server.transfers(c.Path);
        for (std::size_t i = before; i < transfers.size(); ++i) {
            ranges.push_back(transfers[i].Range);
        }
        EXPECT_EQ(ranges, c.Ranges);
        EXPECT_TRUE(outcome.Completed) << outcome.Error;
        EXPECT_EQ(outcome.CheckNote, "Suma SHA-256 verificada");
        EXPECT_TRUE(sandbox.read("app.exe") == body);
    }
}

// Fetched whole once more, a file that still fails its sum is refused for good and deleted.
TEST_F(HashCheckTest, AFileThatFailsItsSumAfterStartingOverIsRefused) {
    server.setFile("bdzal12.sha256", wrong + "  app.exe\n");
    sandbox.write("app.exe", body.substr(0, 1000));
    const Outcome outcome = checkedDownload("/file/app.exe");
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Error, mismatch(wrong, right));
    EXPECT_EQ(server.transfers("/file/app.exe").size(), 2u);
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(HashCheckTest, ACancelWhileWaitingForTheListEndsTheWorker) {
    // The list stalls after its first byte; the file arrives in full and its check waits.
    server.setFile("bdzal12.sha256", right + "  app.exe\n");
    auto sums = Sha256ListFetch::Start(Sha256ListUrl(server.url("/stall/bdzal12.json")));
    Watched watched(60, sums);
    watched.start(server.url("/file/app.exe"), target());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((!fs::exists(target()) || fs::file_size(target()) < body.size()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(100ms);
    watched.cancel();
    const Outcome outcome = watched.wait();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_TRUE(sandbox.read("app.exe") == body);
}

// The note of one retry, as the tests' workers (no waits) show it unless the server asks.
std::string retryNote(const std::string& fault, int seconds, int attemptsLeft) {
    return fault + "; reintento en " + std::to_string(seconds) + " s, " +
           (attemptsLeft == 1 ? std::string("queda 1 intento")
                              : "quedan " + std::to_string(attemptsLeft) + " intentos");
}
const std::string kCut = "Error de red (conexión cortada)";
std::string serverFault(int status) {
    return "Error del servidor (código " + std::to_string(status) + ")";
}

// The notes among the retry events; each must be followed by the end of its wait.
std::vector<std::string> notesOf(const Outcome& outcome) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < outcome.RetryEvents.size(); i += 2) {
        notes.push_back(outcome.RetryEvents[i]);
        EXPECT_TRUE(i + 1 < outcome.RetryEvents.size() && outcome.RetryEvents[i + 1].empty())
            << "the wait after \"" << outcome.RetryEvents[i] << "\" never ended";
    }
    return notes;
}

TEST_F(DownloadTest, PassingFaultsAreTriedAgainAndFinalOnesAreNot) {
    using test::Fault;
    const std::string unexpected = "Respuesta inesperada del servidor: código ";
    struct Case {
        const char* What;
        std::vector<Fault> Faults;
        std::size_t Transfers;
        std::string Error; // empty: the download completes
        std::vector<std::string> Notes;
    };
    const Case cases[] = {
        {"503, then the file", {Fault::status(503)}, 2, "", {retryNote(serverFault(503), 0, 3)}},
        {"503 asking for 1 s",
         {Fault::status(503, "1")},
         2,
         "",
         {retryNote(serverFault(503), 1, 3)}},
        {"503 asking for 61 s",
         {Fault::status(503, "61")},
         2,
         "",
         {retryNote(serverFault(503), 0, 3)}},
        {"503 asking for a date",
         {Fault::status(503, "Wed, 21 Oct 2026 07:28:00 GMT")},
         2,
         "",
         {retryNote(serverFault(503), 0, 3)}},
        {"408, 429 and 502: the file on the last attempt",
         {Fault::status(408), Fault::status(429), Fault::status(502)},
         4,
         "",
         {retryNote(serverFault(408), 0, 3), retryNote(serverFault(429), 0, 2),
          retryNote(serverFault(502), 0, 1)}},
        {"504, then a body cut short",
         {Fault::status(504), Fault::cut(1200)},
         3,
         "",
         {retryNote(serverFault(504), 0, 3), retryNote(kCut, 0, 2)}},
        // Below one byte a second: the stall limit's measure.
        {"a stalled body",
         {Fault::stall(1)},
         2,
         "",
         {retryNote("Error de red (sin respuesta a tiempo)", 0, 3)}},
        {"four 500s",
         {Fault::status(500), Fault::status(500), Fault::status(500), Fault::status(500)},
         4,
         unexpected + "500",
         {retryNote(serverFault(500), 0, 3), retryNote(serverFault(500), 0, 2),
          retryNote(serverFault(500), 0, 1)}},
        {"404", {Fault::status(404)}, 1, unexpected + "404", {}},
        {"403", {Fault::status(403)}, 1, unexpected + "403", {}},
        {"410", {Fault::status(410)}, 1, unexpected + "410", {}},
        {"400", {Fault::status(400)}, 1, unexpected + "400", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        while (TDownload::LiveCount() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fs::remove(target());
        server.setFaults("app.exe", c.Faults);
        const std::size_t before = server.transfers("/faulty/app.exe").size();
        Watched watched(1);
        watched.start(server.url("/faulty/app.exe"), target());
        const Outcome outcome = watched.wait();
        EXPECT_EQ(server.transfers("/faulty/app.exe").size() - before, c.Transfers);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Completed, c.Error.empty());
        EXPECT_EQ(notesOf(outcome), c.Notes);
        EXPECT_EQ(outcome.Retries, c.Notes.size());
        if (c.Error.empty()) {
            EXPECT_TRUE(sandbox.read("app.exe") == body);
        }
    }
}

TEST_F(DownloadTest, ACancelDuringARetryWaitEndsTheWorkerWithoutAnError) {
    server.setFaults("app.exe", {test::Fault::status(503)});
    Watched watched;
    // Far longer than the watch lasts: only the cancel can end this wait in time.
    watched.retry().Waits = {std::chrono::minutes(10)};
    watched.start(server.url("/faulty/app.exe"), target());
    ASSERT_TRUE(watched.waitForRetryNote());
    watched.cancel();
    const Outcome outcome = watched.wait();
    EXPECT_TRUE(outcome.Terminated);
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.RetryEvents, std::vector<std::string>{retryNote(serverFault(503), 600, 1)});
    EXPECT_EQ(server.transfers("/faulty/app.exe").size(), 1u);
}

// Bytes kept from a cut attempt stay, the next attempt asks for the rest, and the sum
// covers the whole file, over HTTP and HTTPS alike.
TEST_F(HashCheckTest, CutTransfersResumeIntoTheVerifiedFile) {
    using test::Fault;
    const std::string big = test::DownloadServer::Body(300 * 1024, 7);
    const std::string to = "-" + std::to_string(big.size());
    struct Case {
        const char* What;
        std::vector<Fault> Faults;
        std::size_t Retries;
        std::vector<std::string> Ranges;
    };
    const Case cases[] = {
        {"cut twice",
         {Fault::cut(100000), Fault::cut(100000)},
         2,
         {"", "bytes=100000" + to, "bytes=200000" + to}},
        // A server that ignores the range starts the file over: nothing is kept twice.
        {"cut, then a range answered whole and cut",
         {Fault::cut(100000), Fault::wholeFile(50000)},
         2,
         {"", "bytes=100000" + to, "bytes=50000" + to}},
        {"cut, then a range answered whole",
         {Fault::cut(100000), Fault::wholeFile()},
         1,
         {"", "bytes=100000" + to}},
    };
    const test::ScopedEnv ca("QUENVO_CA_BUNDLE", test::HttpServer::caFile());
    for (const auto kind : {test::HttpServer::Kind::Plain, test::HttpServer::Kind::Tls}) {
        if (kind == test::HttpServer::Kind::Tls && !test::HttpServer::canServeTls()) {
            continue;
        }
        test::DownloadServer host(kind);
        host.setFile("app.exe", big);
        host.setFile("bdzal12.sha256", sumOf(big) + "  app.exe\n");
        for (const Case& c : cases) {
            SCOPED_TRACE(host.url("/") + ": " + c.What);
            while (TDownload::LiveCount() != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            fs::remove(target());
            host.setFaults("app.exe", c.Faults);
            const std::size_t before = host.transfers("/faulty/app.exe").size();
            Watched watched(60,
                            Sha256ListFetch::Start(Sha256ListUrl(host.url("/file/bdzal12.json"))));
            watched.start(host.url("/faulty/app.exe"), target());
            const Outcome outcome = watched.wait();
            EXPECT_TRUE(outcome.Completed) << outcome.Error;
            EXPECT_EQ(outcome.Error, "");
            EXPECT_EQ(outcome.CheckNote, "Suma SHA-256 verificada");
            EXPECT_EQ(outcome.Retries, c.Retries);
            EXPECT_EQ(notesOf(outcome).size(), c.Retries);
            EXPECT_TRUE(sandbox.read("app.exe") == big);
            std::vector<std::string> ranges;
            const auto transfers = host.transfers("/faulty/app.exe");
            for (std::size_t i = before; i < transfers.size(); ++i) {
                ranges.push_back(transfers[i].Range);
            }
            EXPECT_EQ(ranges, c.Ranges);
        }
    }
}

// A partial answer that starts from another byte than the one asked for would splice the
// wrong bytes into the file: the download fails at once and the part on disk stays as it was.
TEST_F(HashCheckTest, APartialAnswerFromTheWrongByteFailsAndKeepsThePart) {
    const std::string big = test::DownloadServer::Body(300 * 1024, 7);
    test::DownloadServer host(test::HttpServer::Kind::Plain);
    host.setFile("app.exe", big);
    const auto shifted = [](std::int64_t shift) {
        return "El servidor envió los bytes desde " + std::to_string(100000 + shift) +
               " en lugar de desde 100000";
    };
    const std::pair<test::Fault, std::string> cases[] = {
        {test::Fault::shiftedRange(-50000), shifted(-50000)},
        {test::Fault::shiftedRange(7), shifted(7)},
        // Nothing says where the bytes belong.
        {test::Fault::withoutContentRange(),
         "El servidor envió una parte del archivo sin decir cuál"},
    };
    for (const auto& [fault, error] : cases) {
        SCOPED_TRACE(error);
        sandbox.write("app.exe", big.substr(0, 100000));
        host.setFaults("app.exe", {fault});
        const std::size_t before = host.transfers("/faulty/app.exe").size();
        Watched watched;
        watched.start(host.url("/faulty/app.exe"), target());
        const Outcome outcome = watched.wait();
        EXPECT_FALSE(outcome.Completed);
        EXPECT_EQ(outcome.Error, error);
        EXPECT_EQ(outcome.Retries, 0u);
        EXPECT_EQ(host.transfers("/faulty/app.exe").size(), before + 1);
        EXPECT_TRUE(sandbox.read("app.exe") == big.substr(0, 100000));
        while (TDownload::LiveCount() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// A resume names the file it continues; a file replaced meanwhile comes whole, never its
// rest glued to the old start.
TEST_F(DownloadTest, AResumeContinuesOnlyTheSameFile) {
    const std::string before = test::DownloadServer::Body(300 * 1024, 7);
    const std::string after = test::DownloadServer::Body(400 * 1024, 8);
    test::DownloadServer host(test::HttpServer::Kind::Plain);
    host.setFile("app.exe", before);
    host.setFaults("app.exe", {test::Fault::replacedAfterCut(100000, after)});
    Watched watched;
    watched.start(host.url("/faulty/app.exe"), target());
    const Outcome outcome = watched.wait();
    EXPECT_TRUE(outcome.Completed) << outcome.Error;
    EXPECT_TRUE(sandbox.read("app.exe") == after);
    const auto transfers = host.transfers("/faulty/app.exe");
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[1].Range, "bytes=100000-" + std::to_string(before.size()));
    EXPECT_FALSE(transfers[1].IfRange.empty());
    EXPECT_EQ(outcome.TotalSize, static_cast<std::int64_t>(after.size()));
}

// A body that goes on past the length the server gave would fill the disk.
TEST_F(DownloadTest, ABodyLongerThanAnnouncedStops) {
    server.setFaults("app.exe", {test::Fault::overflowing(200000)});
    const Outcome outcome = Download(server.url("/faulty/app.exe"), target());
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Error, "El servidor envió más bytes de los que anunció (5000)");
    EXPECT_LE(fs::file_size(target()), body.size());
}

// The run's log has one line per download: its size, retries and the check's outcome.
TEST_F(HashCheckTest, EachDownloadIsLoggedWithItsRetriesAndCheck) {
    const std::string big = test::DownloadServer::Body(300 * 1024, 7);
    test::DownloadServer host(test::HttpServer::Kind::Plain);
    host.setFile("app.exe", big);
    host.setFile("bdzal12.sha256", sumOf(big) + "  app.exe\n");
    host.setFaults("app.exe", {test::Fault::cut(100000), test::Fault::cut(100000)});
    const test::Sandbox logs;
    SetCurrentRunLog(std::make_shared<RunLog>(logs.path()));
    const std::string path = CurrentRunLog()->path();
    Watched watched(60, Sha256ListFetch::Start(Sha256ListUrl(host.url("/file/bdzal12.json"))));
    watched.start(host.url("/faulty/app.exe"), target());
    EXPECT_TRUE(watched.wait().Completed);
    while (TDownload::LiveCount() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SetCurrentRunLog(nullptr);
    const std::string log = test::ReadFile(path);
    EXPECT_NE(log.find("Descarga: app.exe; " + std::to_string(big.size()) + " bytes en "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("; reintentos: 2; suma SHA-256: coincide; resultado: correcto"),
              std::string::npos)
        << log;
}

TEST_F(HashCheckTest, AMirrorServesWhatItHoldsAndTheCatalogueAddressTheRest) {
    server.setFile("bdzal12.sha256", right + "  app.exe\n");
    test::DownloadServer mirrorServer;
    mirrorServer.setFile("app.exe", body);
    const std::string folder = sandbox.path("mirror");
    fs::create_directories(folder);
    struct Case {
        const char* What;
        std::string Source;
        // What the mirror folder holds as app.exe; nothing: no such file.
        std::optional<std::string> InFolder;
        bool FromMirror;
        const char* NoteHas;
    };
    const Case cases[] = {
        {"a folder with the file", folder, body, true, ""},
        {"a folder written with a trailing slash", folder + "/", body, true, ""},
        {"a folder without it", folder, std::nullopt, false, "no está en"},
        {"a folder with another file of that name", folder, std::string("otra cosa"), false,
         "no coincide con la suma SHA-256"},
        {"a web server with the file", mirrorServer.url("/file/"), std::nullopt, true, ""},
        {"a web server without it", mirrorServer.url("/missing/"), std::nullopt, false, "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(target());
        fs::remove(folder + "/app.exe");
        if (c.InFolder) {
            std::ofstream(folder + "/app.exe", std::ios::binary) << *c.InFolder;
        }
        const std::size_t before = server.transfers("/file/app.exe").size();
        Watched watched(60,
                        Sha256ListFetch::Start(Sha256ListUrl(server.url("/file/bdzal12.json"))));
        watched.mirror(c.Source);
        watched.start(server.url("/file/app.exe"), target());
        const Outcome outcome = watched.wait();
        ASSERT_TRUE(outcome.Completed) << outcome.Error;
        EXPECT_EQ(outcome.FromMirror, c.FromMirror);
        EXPECT_NE(outcome.MirrorNote.find(c.NoteHas), std::string::npos) << outcome.MirrorNote;
        EXPECT_EQ(outcome.CheckNote, "Suma SHA-256 verificada");
        // Either source gives the one file the list vouches for; the catalogue's address is
        // asked only when the mirror could not give it.
        EXPECT_TRUE(sandbox.read("app.exe") == body);
        EXPECT_EQ(server.transfers("/file/app.exe").size() - before, c.FromMirror ? 0u : 1u);
    }
}

// A mirror is a copy that others may write to: it serves only a file that a list at hand
// gives a sum for. Without a list, or for a file the list does not name, the catalogue's
// address serves it, and the run's log says why.
TEST_F(HashCheckTest, AMirrorServesOnlyAFileThatAListAtHandNames) {
    test::DownloadServer mirrorServer;
    mirrorServer.setFile("app.exe", body);
    struct Case {
        const char* What;
        std::optional<std::string> List; // nothing: the run has no list at all
        bool FromMirror;
        const char* Reason;
        // The list's verdict on the catalogue's copy: a contradiction refuses it.
        bool Completes = true;
    };
    const Case cases[] = {
        {"no list", std::nullopt, false,
         "no hay una lista de sumas SHA-256 con la que comprobar el archivo"},
        {"a list without the file", right + "  otro.exe\n", false,
         "la lista de sumas SHA-256 no da una suma para el archivo"},
        {"a list that contradicts itself", right + "  app.exe\n" + wrong + "  app.exe\n", false,
         "la lista de sumas SHA-256 no da una suma para el archivo", false},
        {"a list that names the file", right + "  app.exe\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(target());
        const test::Sandbox logs;
        SetCurrentRunLog(std::make_shared<RunLog>(logs.path()));
        const std::string logPath = CurrentRunLog()->path();
        std::shared_ptr<Sha256ListFetch> sums;
        if (c.List) {
            server.setFile("bdzal12.sha256", *c.List);
            sums = Sha256ListFetch::Start(Sha256ListUrl(server.url("/file/bdzal12.json")));
        }
        const std::size_t mirrorBefore = mirrorServer.transfers("/file/app.exe").size();
        const std::size_t originBefore = server.transfers("/file/app.exe").size();
        Watched watched(60, sums);
        watched.mirror(mirrorServer.url("/file/"));
        watched.start(server.url("/file/app.exe"), target());
        const Outcome outcome = watched.wait();
        while (TDownload::LiveCount() != 0) {
            std::this_thread::sleep_for(5ms);
        }
        SetCurrentRunLog(nullptr);
        const std::string log = test::ReadFile(logPath);
        EXPECT_EQ(outcome.Completed, c.Completes) << outcome.Error;
        EXPECT_EQ(outcome.FromMirror, c.FromMirror);
        EXPECT_EQ(mirrorServer.transfers("/file/app.exe").size() - mirrorBefore,
                  c.FromMirror ? 1u : 0u);
        EXPECT_EQ(server.transfers("/file/app.exe").size() - originBefore, c.FromMirror ? 0u : 1u);
        if (c.FromMirror) {
            EXPECT_EQ(outcome.MirrorNote, "");
            EXPECT_EQ(log.find("Espejo: "), std::string::npos) << log;
        } else {
            if (c.Completes) {
                EXPECT_NE(outcome.MirrorNote.find(c.Reason), std::string::npos)
                    << outcome.MirrorNote;
            }
            EXPECT_NE(log.find("Espejo: " + mirrorServer.url("/file/app.exe") + "; " + c.Reason +
                               "; se usa la dirección del catálogo"),
                      std::string::npos)
                << log;
        }
    }
}

} // namespace
} // namespace quenvo
