// The store's requests through a real forward proxy (Squid on 127.0.0.1), as the usual
// variables name it: the catalogue, its SHA-256 list and an installer's download worker.
#include "core/catalogue/catalogue_fetch.h"
#include "core/download/sha256_list.h"
#include "core/download/sha256_list_fetch.h"
#include "core/download/uDownload.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "platform/sha256.h"
#include "support/download_server.h"
#include "support/sandbox.h"
#include "support/squid_proxy.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

namespace quenvo {
namespace {

using namespace std::chrono_literals;
using test::HttpServer;
using test::ProxyAccess;

constexpr const char* kCatalogue = R"({"Utilidades":{"App":["app","app.exe"]}})";

std::string SumOf(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

int PortOf(const std::string& url) {
    const std::size_t colon = url.rfind(':');
    return std::stoi(url.substr(colon + 1));
}

// Every variable that libcurl may read for a proxy, unset for the scope but for those given.
class ProxyVariables {
  public:
    explicit ProxyVariables(const std::map<std::string, std::string>& set) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            const auto found = set.find(name);
            scoped_.push_back(std::make_unique<test::ScopedEnv>(
                name, found == set.end() ? std::nullopt : std::optional(found->second)));
        }
    }

  private:
    std::vector<std::unique_ptr<test::ScopedEnv>> scoped_;
};

// The hosts that one run of the store meets: the catalogue's, with the SHA-256 list beside
// the catalogue, and an installer's, each a server of its own.
struct Origin {
    explicit Origin(HttpServer::Kind kind) : Catalogue(kind), Installers(kind) {
        Catalogue.setFile("bdzal12.json", kCatalogue);
        Catalogue.setFile("bdzal12.sha256", SumOf(Installer) + "  app.exe\n");
        Installers.setFile("app.exe", Installer);
    }
    std::string catalogueUrl() const { return Catalogue.url("/file/bdzal12.json"); }
    int cataloguePort() const { return PortOf(Catalogue.url("")); }
    int installersPort() const { return PortOf(Installers.url("")); }

    const std::string Installer = test::DownloadServer::Body(300 * 1024, 3);
    test::DownloadServer Catalogue;
    test::DownloadServer Installers;
};

struct WorkerOutcome {
    bool Completed = false;
    std::string Error;
    std::string CheckNote;
};

// One download worker, its events on its own thread, until it has freed itself.
WorkerOutcome Download(const std::string& url, const std::string& path,
                       std::shared_ptr<Sha256ListFetch> sums) {
    struct Shared {
        std::mutex Mutex;
        std::condition_variable Ended;
        bool Terminated = false;
        WorkerOutcome Outcome;
    };
    auto shared = std::make_shared<Shared>();
    auto* worker = new TDownload();
    worker->Retry.Waits.clear();
    worker->Sha256Sums = std::move(sums);
    worker->OnDownloadCompleted = [shared](TDownload& sender) {
        const std::lock_guard lock(shared->Mutex);
        shared->Outcome.Completed = true;
        shared->Outcome.CheckNote = sender.CheckNote();
    };
    worker->OnDownloadError = [shared](TDownload&, const std::string& message) {
        const std::lock_guard lock(shared->Mutex);
        shared->Outcome.Error = message;
    };
    worker->OnTerminate = [shared](TDownload&) {
        const std::lock_guard lock(shared->Mutex);
        shared->Terminated = true;
        shared->Ended.notify_all();
    };
    worker->Download(url, path);
    std::unique_lock lock(shared->Mutex);
    EXPECT_TRUE(shared->Ended.wait_for(lock, 60s, [&] { return shared->Terminated; }));
    const WorkerOutcome outcome = shared->Outcome;
    lock.unlock();
    EXPECT_TRUE(TDownload::WaitUntilNoneLive(10s));
    return outcome;
}

// What went through the proxy to one port on 127.0.0.1, from the log's line `from` on.
struct Traffic {
    std::size_t Requests = 0;
    std::int64_t Bytes = 0;
    std::vector<std::string> Urls;
};

Traffic TrafficTo(const std::vector<ProxyAccess>& log, std::size_t from, int port,
                  const std::string& method) {
    const std::string tunnel = "127.0.0.1:" + std::to_string(port);
    const std::string plain = "http://" + tunnel + "/";
    Traffic traffic;
    for (std::size_t i = from; i < log.size(); ++i) {
        const ProxyAccess& line = log[i];
        if (line.Method == method && (line.Url == tunnel || line.Url.starts_with(plain))) {
            ++traffic.Requests;
            traffic.Bytes += line.Bytes;
            traffic.Urls.push_back(line.Url);
        }
    }
    return traffic;
}

std::string Printed(const std::vector<ProxyAccess>& log, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < log.size(); ++i) {
        text += log[i].Result + " " + std::to_string(log[i].Bytes) + " " + log[i].Method + " " +
                log[i].Url + "\n";
    }
    return text;
}

class ProxyTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        if (!test::SquidProxy::Program()) {
            GTEST_SKIP() << "Squid is not installed (scripts/install-deps.sh installs it): "
                            "the requests through a proxy are not tried";
        }
        squid = std::make_unique<test::SquidProxy>(
            sandbox.path("squid"), std::vector<int>{tls.cataloguePort(), tls.installersPort(),
                                                    plain.cataloguePort(), plain.installersPort()});
    }

    // One run of the store: the catalogue, its SHA-256 list and an installer checked
    // against the list.
    void RunStore(const Origin& origin) {
        const std::string catalogue = sandbox.path("bdzal12.json");
        try {
            FetchCatalogue(origin.catalogueUrl(), catalogue);
        } catch (const FetchError& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(test::ReadFile(catalogue), kCatalogue);
        const WorkerOutcome outcome =
            Download(origin.Installers.url("/file/app.exe"), sandbox.path("app.exe"),
                     Sha256ListFetch::Start(Sha256ListUrl(origin.catalogueUrl())));
        EXPECT_TRUE(outcome.Completed) << outcome.Error;
        EXPECT_EQ(outcome.CheckNote, TDownload::kVerifiedNote);
        EXPECT_TRUE(sandbox.read("app.exe") == origin.Installer);
    }

    const test::ScopedEnv ca{"QUENVO_CA_BUNDLE", HttpServer::caFile()};
    Origin tls{HttpServer::Kind::Tls};
    Origin plain{HttpServer::Kind::Plain};
    std::unique_ptr<test::SquidProxy> squid;
};

// HTTPS goes through a CONNECT tunnel, so the proxy sees the bytes but not the addresses,
// and the server's certificate is still checked against the test's CA.
TEST_F(ProxyTest, EveryRequestOfARunGoesThroughTheProxyThatTheVariablesName) {
    struct Case {
        const char* Variable;
        const Origin& Hosts;
        const char* Method;
    };
    const Case cases[] = {
        {"https_proxy", tls, "CONNECT"},
        {"HTTPS_PROXY", tls, "CONNECT"},
        {"http_proxy", plain, "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Variable);
        const ProxyVariables variables({{c.Variable, squid->url()}});
        const std::size_t from = squid->accessLog().size();
        RunStore(c.Hosts);
        const std::int64_t catalogueBytes =
            static_cast<std::int64_t>(std::string(kCatalogue).size() + 64);
        const std::int64_t installerBytes = static_cast<std::int64_t>(c.Hosts.Installer.size());
        // A tunnel's line is written when the tunnel closes, which may follow the run.
        const auto log = squid->waitForAccessLog([&](const std::vector<ProxyAccess>& lines) {
            return TrafficTo(lines, from, c.Hosts.cataloguePort(), c.Method).Requests >= 2 &&
                   TrafficTo(lines, from, c.Hosts.installersPort(), c.Method).Bytes >=
                       installerBytes;
        });
        // The catalogue and the list, each on a connection of its own.
        const Traffic catalogue = TrafficTo(log, from, c.Hosts.cataloguePort(), c.Method);
        EXPECT_EQ(catalogue.Requests, 2U) << Printed(log, from);
        EXPECT_GE(catalogue.Bytes, catalogueBytes) << Printed(log, from);
        // The worker's size probe and transfer; the probe's connection may carry both.
        const Traffic installer = TrafficTo(log, from, c.Hosts.installersPort(), c.Method);
        EXPECT_GE(installer.Requests, 1U) << Printed(log, from);
        EXPECT_GE(installer.Bytes, installerBytes) << Printed(log, from);
        EXPECT_EQ(catalogue.Requests + installer.Requests, log.size() - from) << Printed(log, from);
        if (std::string(c.Method) == "GET") {
            const std::string base = "http://127.0.0.1:" + std::to_string(c.Hosts.cataloguePort());
            EXPECT_EQ(catalogue.Urls, (std::vector<std::string>{base + "/file/bdzal12.json",
                                                                base + "/file/bdzal12.sha256"}));
        }
    }
}

// The log's last line is a request of the test's own, sent through the proxy after the
// store's: a request of the store's that had gone through it would stand before it.
TEST_F(ProxyTest, NoProxyCoveringTheServerKeepsEveryRequestOffTheProxy) {
    const std::pair<const char*, const char*> cases[] = {
        {"no_proxy", "127.0.0.1"},
        {"NO_PROXY", "example.org, 127.0.0.0/8"},
    };
    int marker = 0;
    for (const auto& [variable, hosts] : cases) {
        SCOPED_TRACE(variable);
        const ProxyVariables variables(
            {{"https_proxy", squid->url()}, {"http_proxy", squid->url()}, {variable, hosts}});
        const std::size_t from = squid->accessLog().size();
        RunStore(tls);
        RunStore(plain);

        const std::string markerUrl = plain.Catalogue.url("/marker/" + std::to_string(++marker));
        const net::CurlEasy handle = net::MakeCurlEasy();
        ASSERT_TRUE(handle);
        net::ApplyTransferDefaults(handle.get());
        curl_easy_setopt(handle.get(), CURLOPT_PROXY, squid->url().c_str());
        curl_easy_setopt(handle.get(), CURLOPT_NOPROXY, "");
        curl_easy_setopt(handle.get(), CURLOPT_URL, markerUrl.c_str());
        curl_easy_setopt(
            handle.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
        ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);

        const auto log = squid->waitForAccessLog([&](const std::vector<ProxyAccess>& lines) {
            return lines.size() > from && lines.back().Url == markerUrl;
        });
        ASSERT_EQ(log.size(), from + 1) << Printed(log, from);
        EXPECT_EQ(log.back().Url, markerUrl);
    }
}

} // namespace
} // namespace quenvo
