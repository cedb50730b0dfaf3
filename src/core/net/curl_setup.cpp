#include "core/net/curl_setup.h"

#include "core/net/proxy_choice.h"
#include "core/settings.h"
#include "platform/tls_trust.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <string>

namespace quenvo::net {

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::array<char, 16 * 1024> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            text.append(buffer.data(), got);
        }
        std::fclose(file);
    }
    return text;
}

// Read once per process: the export walks the whole system store, and every transfer
// (two for each download) would repeat it.
const std::string& SystemRootsPem() {
    static const std::string roots = platform::systemRootCertificatesPem();
    return roots;
}

} // namespace

void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyTransferDefaults(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A transfer follows no redirect unless it asks for it (redirect_policy.h), which sets
    // what it may be redirected to; should one follow without it, never to plain http.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // An HTTPS address through a proxy is a CONNECT tunnel: the certificate checks hold
    // against the server itself, end to end, whatever the proxy.
    ApplyProxy(handle);
    const std::string extra = settings::extraCaBundle();
    if (extra.empty()) {
        return;
    }
    // The bundle adds trust, it never takes the system's away. OpenSSL reads the bundle
    // beside the system's certificate folder; Schannel trusts only a given bundle, so there
    // the system's roots travel in it.
    const std::string& systemRoots = SystemRootsPem();
    if (systemRoots.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, extra.c_str());
        return;
    }
    const std::string bundle = systemRoots + "\n" + ReadWholeFile(extra);
    curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
}

void ApplyStallLimits(CURL* handle, long connectSeconds, long stallSeconds) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
}

} // namespace quenvo::net
