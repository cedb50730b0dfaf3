/*
 * Checks how failed downloads are retried. ChooseRetryWait picks the wait before attempt N, either
 * from a server's Retry-After or from the policy's own schedule. PassingStatusFault and
 * PassingTransferFault name the HTTP statuses and curl results worth retrying, and give an empty
 * string for final ones. RetryNote formats the user-facing line with the wait and the attempts
 * left.
 */
#include "core/download/retry_policy.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

using namespace std::chrono_literals;

TEST(RetryPolicyTest, RetryAfterIsFollowedOnlyAsWholeSecondsUpToTheLimit) {
    // The default policy, as these cases show, waits 2 s, 4 s, then 8 s for attempts 0, 1 and 2,
    // and follows Retry-After only up to 60 s.
    const RetryPolicy policy;
    struct Case {
        const char* RetryAfter;
        std::chrono::milliseconds First;  // the wait before the first retry
        std::chrono::milliseconds Second; // before the second
    };
    // Accepted Retry-After values are decimal digits with optional surrounding whitespace and
    // leading zeros, from 0 up to the limit. Dates, signs, fractions, units, two numbers or an
    // overflowing value all fall back to the schedule.
    const Case cases[] = {
        {"1", 1s, 1s},
        {"0", 0s, 0s},
        {"60", 60s, 60s},
        {" 7\t", 7s, 7s},
        {"007", 7s, 7s},
        // Anything else falls back to the policy's own waits.
        {"61", 2s, 4s},
        {"", 2s, 4s},
        {"Wed, 21 Oct 2026 07:28:00 GMT", 2s, 4s},
        {"-1", 2s, 4s},
        {"+5", 2s, 4s},
        {"1.5", 2s, 4s},
        {"5s", 2s, 4s},
        {"1 2", 2s, 4s},
        {"99999999999999999999999", 2s, 4s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RetryAfter);
        EXPECT_EQ(ChooseRetryWait(policy, 0, c.RetryAfter), c.First);
        EXPECT_EQ(ChooseRetryWait(policy, 1, c.RetryAfter), c.Second);
    }
    EXPECT_EQ(ChooseRetryWait(policy, 2, ""), 8s);
    // The limit is the policy's.
    const RetryPolicy patient{{1ms}, std::chrono::seconds(120)};
    EXPECT_EQ(ChooseRetryWait(patient, 0, "61"), 61s);
    EXPECT_EQ(ChooseRetryWait(patient, 0, "121"), 1ms);
}

TEST(RetryPolicyTest, OnlyFaultsThatMayPassAreNamed) {
    // Only these timeout, throttling and gateway-style statuses are treated as passing. 501 and
    // 505 are not, although they are 5xx.
    for (const long status : {408L, 429L, 500L, 502L, 503L, 504L}) {
        EXPECT_EQ(PassingStatusFault(status),
                  "Error del servidor (código " + std::to_string(status) + ")");
    }
    for (const long status : {200L, 206L, 301L, 400L, 401L, 403L, 404L, 410L, 416L, 501L, 505L}) {
        EXPECT_EQ(PassingStatusFault(status), "") << status;
    }
    // Dropped, reset or timed-out connections map to one of three network messages. An empty
    // string marks a result that is final and is not retried.
    const std::pair<CURLcode, const char*> transfers[] = {
        {CURLE_COULDNT_CONNECT, "Error de red (conexión rechazada)"},
        {CURLE_PARTIAL_FILE, "Error de red (conexión cortada)"},
        {CURLE_RECV_ERROR, "Error de red (conexión cortada)"},
        {CURLE_SEND_ERROR, "Error de red (conexión cortada)"},
        {CURLE_GOT_NOTHING, "Error de red (conexión cortada)"},
        {CURLE_HTTP2_STREAM, "Error de red (conexión cortada)"},
        {CURLE_OPERATION_TIMEDOUT, "Error de red (sin respuesta a tiempo)"},
        // Final: TLS, a bad address or name, a refused write, a cancel.
        {CURLE_SSL_CONNECT_ERROR, ""},
        {CURLE_PEER_FAILED_VERIFICATION, ""},
        {CURLE_SSL_CACERT_BADFILE, ""},
        {CURLE_UNSUPPORTED_PROTOCOL, ""},
        {CURLE_URL_MALFORMAT, ""},
        {CURLE_COULDNT_RESOLVE_HOST, ""},
        {CURLE_WRITE_ERROR, ""},
        {CURLE_TOO_MANY_REDIRECTS, ""},
        {CURLE_ABORTED_BY_CALLBACK, ""},
        {CURLE_OK, ""},
    };
    for (const auto& [result, fault] : transfers) {
        // curl_easy_strerror names the code in the failure output, since the enum value alone is
        // just a number.
        EXPECT_EQ(PassingTransferFault(result), fault) << curl_easy_strerror(result);
    }
}

TEST(RetryPolicyTest, TheNoteSaysTheWaitAndTheAttemptsLeft) {
    // Two attempts take the plural "quedan … intentos", and one takes the singular "queda 1
    // intento".
    EXPECT_EQ(RetryNote("Error de red (conexión cortada)", 4s, 2),
              "Error de red (conexión cortada); reintento en 4 s, quedan 2 intentos");
    EXPECT_EQ(RetryNote("Error del servidor (código 503)", 8s, 1),
              "Error del servidor (código 503); reintento en 8 s, queda 1 intento");
    // Whole seconds, rounded up.
    EXPECT_EQ(RetryNote("x", 1500ms, 3), "x; reintento en 2 s, quedan 3 intentos");
    EXPECT_EQ(RetryNote("x", 0ms, 3), "x; reintento en 0 s, quedan 3 intentos");
}

} // namespace
} // namespace quenvo
