/*
 * Holds the pieces that a download's retry loop uses: reading a Retry-After value, choosing the
 * wait before a retry, sorting statuses and libcurl results into faults worth retrying, and
 * wording the note that announces a retry. An empty fault string means the status or result is not
 * one to retry.
 */
#include "core/download/retry_policy.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <curl/curl.h>

namespace quenvo {

// Only the delay-seconds form is read; an HTTP date, like any other non-digit text, gives nothing.
std::optional<std::chrono::seconds> RetryAfterSeconds(std::string_view value,
                                                      std::chrono::seconds limit) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && blank(value.back())) {
        value.remove_suffix(1);
    }
    // Digits only: from_chars alone would also take a sign.
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t seconds = 0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A value beyond limit gives nothing, so ChooseRetryWait falls back to the policy's own wait
    // rather than waiting longer.
    if (parsed.ec != std::errc() || seconds > static_cast<std::uint64_t>(limit.count())) {
        return std::nullopt;
    }
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

std::chrono::milliseconds ChooseRetryWait(const RetryPolicy& policy, std::size_t retry,
                                          std::string_view retryAfter) {
    if (const auto asked = RetryAfterSeconds(retryAfter, policy.RetryAfterLimit)) {
        return *asked;
    }
    // at() throws std::out_of_range when retry is past the last configured wait.
    return policy.Waits.at(retry);
}

std::string PassingStatusFault(long status) {
    // Covers timeouts, too many requests and server-side errors that may pass; any other status,
    // such as 404, gives an empty string.
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return "Error del servidor (código " + std::to_string(status) + ")";
    default:
        return {};
    }
}

std::string PassingTransferFault(int result) {
    switch (static_cast<CURLcode>(result)) {
    case CURLE_COULDNT_CONNECT:
        return "Error de red (conexión rechazada)";
    // A body that ended before its announced length, a connection reset while reading or
    // writing, a server that closed without answering, an HTTP/2 stream that was reset.
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2_STREAM:
        return "Error de red (conexión cortada)";
    // The connection or stall limit.
    case CURLE_OPERATION_TIMEDOUT:
        return "Error de red (sin respuesta a tiempo)";
    default:
        return {};
    }
}

std::string RetryNote(std::string_view fault, std::chrono::milliseconds wait,
                      std::size_t attemptsLeft) {
    // Rounded up: a 1500 ms wait reads "reintento en 2 s".
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    // An attemptsLeft of 1 takes the singular form; any other count, 0 included, takes the plural.
    return std::string(fault) + "; reintento en " + std::to_string(seconds) + " s, " +
           (attemptsLeft == 1 ? std::string("queda 1 intento")
                              : "quedan " + std::to_string(attemptsLeft) + " intentos");
}

} // namespace quenvo
