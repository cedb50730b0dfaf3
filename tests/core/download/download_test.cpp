#include "core/download/uDownload.h"
#include "support/download_server.h"
#include "support/file_size_limit.h"
#include "support/sandbox.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    std::vector<std::int32_t> Totals;
    std::string Error;
    std::int64_t TotalSize = -1;
    bool Completed = false;
    bool Terminated = false;
};

// One worker whose events run on its own thread and are recorded here.
class Watched {
  public:
    explicit Watched(long stallSeconds = 60) : worker_(new TDownload()) {
        worker_->StallSeconds = stallSeconds;
        worker_->OnDownloadProgress = [this](TDownload&, const std::string&, const std::string&,
                                             std::int32_t, std::int32_t total, std::int32_t,
                                             std::int32_t, std::int32_t) {
            const std::lock_guard lock(mutex_);
            outcome_.Totals.push_back(total);
        };
        worker_->OnDownloadError = [this](TDownload& sender, const std::string& message) {
            const std::lock_guard lock(mutex_);
            outcome_.Error = message;
            outcome_.TotalSize = sender.TotalSize();
        };
        worker_->OnDownloadCompleted = [this](TDownload& sender) {
            const std::lock_guard lock(mutex_);
            outcome_.Completed = true;
            outcome_.TotalSize = sender.TotalSize();
        };
        worker_->OnTerminate = [this](TDownload&) {
            const std::lock_guard lock(mutex_);
            outcome_.Terminated = true;
            ended_.notify_all();
        };
    }
    void start(const std::string& url, const std::string& path) { worker_->Download(url, path); }
    void cancel() { TDownload::CancelIfLive(worker_); }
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
    std::string mainRange() const { return server.requests().back().Range; }

    std::string body = test::DownloadServer::Body(5000);
    test::DownloadServer server;
};

TEST(NormalizeUrlTest, AddsHttpsOnlyWhenNoSchemeIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"host.example/setup.exe", "https://host.example/setup.exe"},
        {"http://host.example/a", "http://host.example/a"},
        {"https://host.example/a", "https://host.example/a"},
        {"ftp://mirror/http://host/a", "ftp://mirror/http://host/a"},
        {"HTTP://host.example/a", "https://HTTP://host.example/a"},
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

    // 3,000,000,000 does not fit: the same as no length, so a partial file is not resumed.
    sandbox.write("huge.bin", "0123");
    const Outcome huge = Download(server.url("/huge"), sandbox.path("huge.bin"));
    EXPECT_FALSE(huge.Completed);
    EXPECT_EQ(huge.TotalSize, 0);
    EXPECT_EQ(mainRange(), "");
}

TEST_F(DownloadTest, FailuresRaiseAnErrorAndKeepThePartialFile) {
    sandbox.write("app.exe", "partial");
    const Outcome missing = Download(server.url("/missing"), target());
    EXPECT_FALSE(missing.Completed);
    EXPECT_EQ(missing.Error, "Respuesta inesperada del servidor: código 404");
    EXPECT_EQ(sandbox.read("app.exe"), "partial");

    const Outcome refused =
        Download("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/a", target());
    EXPECT_FALSE(refused.Completed);
    // curl's own words follow the store's.
    EXPECT_TRUE(refused.Error.starts_with("No se pudo descargar el archivo: ")) << refused.Error;
    EXPECT_GT(refused.Error.size(), std::string("No se pudo descargar el archivo: ").size());
    EXPECT_EQ(sandbox.read("app.exe"), "partial");

    const Outcome unwritable = Download(server.url("/file/app.exe"), sandbox.path("no/such/file"));
    EXPECT_FALSE(unwritable.Completed);
    EXPECT_NE(unwritable.Error.find("No se pudo crear el archivo"), std::string::npos);
}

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
    }
    test::ScopedEnv ca("QUENVO_CA_BUNDLE", test::HttpServer::caFile());
    const Outcome trusted = Download(tls.url("/file/app.exe"), target());
    EXPECT_TRUE(trusted.Completed) << trusted.Error;
    EXPECT_TRUE(sandbox.read("app.exe") == body);
}

} // namespace
} // namespace quenvo
