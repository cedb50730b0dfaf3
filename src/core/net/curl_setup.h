// What every transfer of the store shares: libcurl's one-time set-up and the TLS
// trust settings.
#pragma once

#include <curl/curl.h>

namespace quenvo::net {

// Initialises libcurl once per process; safe to call from any thread.
void EnsureCurlInitialised();

// Certificate checks on, the system's CAs plus QUENVO_CA_BUNDLE when set, only the http
// and https schemes (redirects, when followed, only to https unless FollowRedirectsSafely
// allows more), and the proxy that ApplyProxy chooses (proxy_choice.h).
void ApplyTransferDefaults(CURL* handle);

// Gives up on a connection that cannot be made in `connectSeconds`, or that delivers
// nothing for `stallSeconds`.
void ApplyStallLimits(CURL* handle, long connectSeconds, long stallSeconds);

} // namespace quenvo::net
