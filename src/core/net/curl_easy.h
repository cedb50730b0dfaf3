// One owner for a libcurl easy handle, for every request the core makes: the catalogue,
// the SHA-256 list and the download workers.
#pragma once

#include <curl/curl.h>
#include <memory>

namespace quenvo::net {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Empty when libcurl could not make a handle.
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

inline CurlEasy MakeCurlEasy() {
    return CurlEasy(curl_easy_init());
}

} // namespace quenvo::net
