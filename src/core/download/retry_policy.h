// When the download worker tries a failed transfer again, how long it waits first, and
// what the job says meanwhile. Plain functions of their arguments; any thread may call them.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo {

struct RetryPolicy {
    // One wait before each further attempt, in order: their number is the number of retries.
    std::vector<std::chrono::milliseconds> Waits{std::chrono::seconds(2), std::chrono::seconds(4),
                                                 std::chrono::seconds(8)};
    // A server's Retry-After of at most this many whole seconds replaces the wait; a longer
    // one is not followed, so that a busy server cannot hold a job for minutes.
    std::chrono::seconds RetryAfterLimit{60};
};

// The seconds that a Retry-After value asks for, when it is a whole number of seconds no
// greater than `limit`; nothing for any other value (an HTTP date included).
std::optional<std::chrono::seconds> RetryAfterSeconds(std::string_view value,
                                                      std::chrono::seconds limit);

// The wait before retry `retry` (0 for the first, below policy.Waits.size()): the server's
// Retry-After when it is usable, else the policy's own wait.
std::chrono::milliseconds ChooseRetryWait(const RetryPolicy& policy, std::size_t retry,
                                          std::string_view retryAfter);

// A fault that may pass, as the note names it: a busy or failing server (408, 429, 500,
// 502, 503, 504), or a connection refused, cut or stalled. Empty for a final one: every
// other status, a TLS failure, a bad address, a full disk. `result` is libcurl's CURLcode,
// taken as a number so that the worker's header stays free of libcurl's.
std::string PassingStatusFault(long status);
std::string PassingTransferFault(int result);

// What the job shows while it waits: "<fault>; reintento en 4 s, quedan 2 intentos". The
// wait is shown in whole seconds, rounded up.
std::string RetryNote(std::string_view fault, std::chrono::milliseconds wait,
                      std::size_t attemptsLeft);

} // namespace quenvo
