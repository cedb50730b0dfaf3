#include "core/net/curl_setup.h"

#include "core/settings.h"

#include <mutex>
#include <string>

namespace quenvo::net {

void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyTransferDefaults(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const std::string extra = settings::extraCaBundle();
    if (!extra.empty()) {
        // The bundle file is read besides the system's certificate folder, so the
        // system's CAs stay trusted.
        curl_easy_setopt(handle, CURLOPT_CAINFO, extra.c_str());
    }
}

void ApplyStallLimits(CURL* handle, long connectSeconds, long stallSeconds) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
}

} // namespace quenvo::net
