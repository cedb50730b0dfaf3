// Which redirects a transfer follows: a request to an https address only to another https
// address, a request to an http address to http or https. A hop from https down to http
// would hand the rest of the transfer, and what it brings, to anyone on the path, whatever
// the first address promised; a build without catalogue keys has no other defence there.
#pragma once

#include <curl/curl.h>
#include <string>
#include <string_view>

namespace quenvo::net {

// What the user reads when a transfer was stopped at such a hop.
inline constexpr const char* kRedirectToHttpRefused =
    "El servidor redirigió una dirección HTTPS a otra HTTP sin cifrar; la redirección no se "
    "sigue";

// True when the scheme of `url` (its start, up to the first ':') is https, in any letter case.
bool IsHttpsUrl(std::string_view url);

// Whether a request to `from` may go on to `to`, both absolute addresses.
bool RedirectAllowed(std::string_view from, std::string_view to);

// Kept by the caller for as long as the transfer runs.
struct RedirectWatch {
    CURL* Handle = nullptr;
    // The address of the last request the transfer sent, or is about to send.
    std::string LastUrl;
    // The hop that was refused, if one was.
    bool Refused = false;
};

// Makes the transfer on `handle`, which starts at `url`, follow up to `maxRedirects`
// redirects under the rule above. A hop from https to http is stopped before its connection
// when the first address is https (libcurl's own protocol limit), and before its request is
// sent when the chain reached https later.
void FollowRedirectsSafely(CURL* handle, std::string_view url, long maxRedirects,
                           RedirectWatch& watch);

// After the transfer: true when it ended because a hop from https to http was refused.
bool RedirectRefused(CURLcode result, const RedirectWatch& watch);

} // namespace quenvo::net
