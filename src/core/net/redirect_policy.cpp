#include "core/net/redirect_policy.h"

namespace quenvo::net {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// libcurl asks this before every request it sends, the first and each redirect's, once the
// connection for it is made: the address it is about to ask is then the effective one.
int beforeRequest(void* user, char*, char*, int, int) {
    auto* watch = static_cast<RedirectWatch*>(user);
    char* current = nullptr;
    // An address that cannot be told is not followed either.
    if (curl_easy_getinfo(watch->Handle, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK ||
        current == nullptr || !RedirectAllowed(watch->LastUrl, current)) {
        watch->Refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    watch->LastUrl = current;
    return CURL_PREREQFUNC_OK;
}

} // namespace

bool IsHttpsUrl(std::string_view url) {
    return startsWithIgnoringCase(url, "https:");
}

bool RedirectAllowed(std::string_view from, std::string_view to) {
    return !IsHttpsUrl(from) || IsHttpsUrl(to);
}

void FollowRedirectsSafely(CURL* handle, std::string_view url, long maxRedirects,
                           RedirectWatch& watch) {
    watch.Handle = handle;
    watch.LastUrl = std::string(url);
    watch.Refused = false;
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(url) ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, beforeRequest);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &watch);
}

bool RedirectRefused(CURLcode result, const RedirectWatch& watch) {
    if (result == CURLE_OK) {
        return false;
    }
    if (watch.Refused) {
        return true;
    }
    // libcurl's protocol limit refuses the hop itself; the address it stopped at is then
    // the effective one.
    char* current = nullptr;
    return result == CURLE_UNSUPPORTED_PROTOCOL && watch.Handle != nullptr &&
           curl_easy_getinfo(watch.Handle, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK &&
           current != nullptr && !watch.LastUrl.empty() && !RedirectAllowed(watch.LastUrl, current);
}

} // namespace quenvo::net
