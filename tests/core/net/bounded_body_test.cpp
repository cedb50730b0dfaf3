// Small answers kept in memory, from a real server: a 200 answer's bytes up to the limit and
// not one past it, and nothing of an error page.
#include "core/net/bounded_body.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "support/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace quenvo {
namespace {

// More than one write callback's worth, so that the limit is met across calls.
const std::string kAnswer(100000, 'x');

TEST(BoundedBodyTest, KeepsAWholeAnswerWithinItsLimitAndNothingElse) {
    test::HttpServer server;
    server.server().Get("/list", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kAnswer, "text/plain");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no está", "text/plain");
    });
    server.start();
    net::EnsureCurlInitialised();

    const struct {
        const char* path;
        std::size_t maxBytes;
        bool completes;
        bool tooLarge;
    } cases[] = {
        {"/list", kAnswer.size(), true, false},
        {"/list", kAnswer.size() - 1, false, true},
        {"/missing", kAnswer.size(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " up to " + std::to_string(c.maxBytes));
        const net::CurlEasy handle = net::MakeCurlEasy();
        ASSERT_TRUE(handle);
        net::BoundedBody body{handle.get(), c.maxBytes, {}, false};
        curl_easy_setopt(handle.get(), CURLOPT_URL, server.url(c.path).c_str());
        curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, net::KeepBoundedBody);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);

        const CURLcode result = curl_easy_perform(handle.get());

        EXPECT_EQ(result == CURLE_OK, c.completes) << curl_easy_strerror(result);
        EXPECT_EQ(body.TooLarge, c.tooLarge);
        if (c.completes) {
            EXPECT_EQ(body.Text, kAnswer);
        } else {
            EXPECT_LE(body.Text.size(), c.maxBytes);
            EXPECT_EQ(body.Text.find("no está"), std::string::npos);
        }
    }
}

} // namespace
} // namespace quenvo
